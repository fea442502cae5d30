#pragma once
// Every configuration value of the program, one field per key of "Orvell.cfg", filled once at start
// and read-only afterwards.

#include <string>

// The service's hosts, as the defaults' scheme-and-host prefixes.
inline constexpr const char* kServiceWebHost = "http://www.brindle.example";
inline constexpr const char* kServiceVideoHost = "videos.brindle.example";
inline constexpr const char* kServiceInfoHost = "http://info.brindle.example";

struct CAppConfig {
  std::string ConnectionTestUrl;
  std::string TaskUrl;
  std::string JobUploadedUrl;
  std::string JobRecordedUrl;
  std::string FTPUrl;
  std::string UploadUser;
  std::string UploadPassword;
  int FTPUploadTimeout{};
  int FTPUploadCheckTime{};
  int FTPTrialTimeout{};
  int UploadTries{};
  std::string FTPUploadFolder;
  std::string HTTPUrl;
  bool HTTPPutFirst{};
  int Threshold{};
  int Threshold2{};
  int StartingRecordingLevel{};
  std::string UserID;
  int SampleInterval{};
  int SampleCount{};
  int ThresholdCount{};
  bool CompressSound{};
  int SoundFormat{};
  int RecordMode{};
  int CompatibilityMode{};
  bool RecordSound{};
  int FPS{};
  bool ShowSoundDialog{};
  bool ClearLogAtStart{};
  bool EnableFBLog{};
  bool UploadLog{};
  bool OnlineLog{};
  bool SetMicChecked{};
  int MaxSleepTime{};
  int MinAvailPhys{};
  bool PhoneMode{};
  bool TestMode{};
  bool TestMic{};
  bool SystemMic{};
  std::string UploadSinkUrl;
  std::string UploadSinkTestUrl;
  int RetryCount{};
  int RetryDelay{};
  int ChunkSize{};
  int ProtocolSwitchDelay{};
  bool UploadDiagLogs{};
  int RetryCountDiagLog{};
  int RetryDelayDiagLog{};
  bool DoVersionCheck{};
  std::string GetVersionUrl;
  bool DoTVRCheck{};
  std::string ReviewUrl;
  std::string RealTimeLoggingUrl;
  int MovieTimeCheck{};
  int MinMovieTime{};
  std::string TesterFAQUrl;
  bool DoFBRCheck{};
  int MaxAudioTestTime{};
  bool ShowIntroDialog{};
  std::string GetNetworkInfoUrl;

  // Reads "Orvell.cfg" from the current directory (FILE in tests); every key it does not give
  // takes its default.
  void LoadDefaults(const std::string& file = "Orvell.cfg");
  // Writes every value that has a log label, one line each, under the prefix "log".
  void LogConfig() const;
};
