/*
 * Fills the configuration record from a sectioned configuration file and writes a chosen set of
 * its values to the log. LoadDefaults reads each field by section and key through CConfigFile,
 * passing a fallback value with each call, and builds the URL fallbacks from host constants.
 * LogConfig walks a table of labels and member pointers, so logging another field takes one more
 * table row, and it masks the upload password. LoadDefaults must run before LogConfig, which is
 * the order of COrvellApp's constructor and InitInstance.
 */
#include "app/config/CAppConfig.h"

#include <string>
#include <variant>

#include "app/config/CConfigFile.h"
#include "logging/Log.h"

namespace {

using Field = std::variant<std::string CAppConfig::*, int CAppConfig::*, bool CAppConfig::*>;

// One table row holds the label printed in the log and a pointer to the field. The pointer sits in
// a variant so that string, int and bool members share one array.
struct Logged {
  const char* label;
  Field field;
};

// The values written by LogConfig, in the record's field order, with their labels.
const Logged kLogged[] = {
    {"connectionTestUrl", &CAppConfig::ConnectionTestUrl},
    {"taskUrl", &CAppConfig::TaskUrl},
    {"jobUploadedUrl", &CAppConfig::JobUploadedUrl},
    {"jobRecordedUrl", &CAppConfig::JobRecordedUrl},
    {"ftpUrl", &CAppConfig::FTPUrl},
    {"uploadUser", &CAppConfig::UploadUser},
    {"uploadPassword", &CAppConfig::UploadPassword},
    {"ftpUploadTimeout", &CAppConfig::FTPUploadTimeout},
    {"ftpUploadCheckTime", &CAppConfig::FTPUploadCheckTime},
    {"ftpTrialTimeout", &CAppConfig::FTPTrialTimeout},
    {"uploadTries", &CAppConfig::UploadTries},
    {"ftpUploadFolder", &CAppConfig::FTPUploadFolder},
    {"httpUrl", &CAppConfig::HTTPUrl},
    {"httpPutFirst", &CAppConfig::HTTPPutFirst},
    {"threshold", &CAppConfig::Threshold},
    {"threshold2", &CAppConfig::Threshold2},
    {"startingRecordingLevel", &CAppConfig::StartingRecordingLevel},
    {"userId", &CAppConfig::UserID},
    {"sampleInterval", &CAppConfig::SampleInterval},
    {"sampleCount", &CAppConfig::SampleCount},
    {"thresholdCount", &CAppConfig::ThresholdCount},
    {"compressSound", &CAppConfig::CompressSound},
    {"soundFormat", &CAppConfig::SoundFormat},
    {"recordMode", &CAppConfig::RecordMode},
    {"compatibilityMode", &CAppConfig::CompatibilityMode},
    {"recordSound", &CAppConfig::RecordSound},
    {"fps", &CAppConfig::FPS},
    {"showSoundDialog", &CAppConfig::ShowSoundDialog},
    {"clearLogAtStart", &CAppConfig::ClearLogAtStart},
    {"enableFBLog", &CAppConfig::EnableFBLog},
    {"uploadLog", &CAppConfig::UploadLog},
    {"onlineLog", &CAppConfig::OnlineLog},
    {"setMicChecked", &CAppConfig::SetMicChecked},
    {"maxSleepTime", &CAppConfig::MaxSleepTime},
    {"minAvailPhys", &CAppConfig::MinAvailPhys},
    {"phoneMode", &CAppConfig::PhoneMode},
    {"testMode", &CAppConfig::TestMode},
    {"testMic", &CAppConfig::TestMic},
    {"systemMic", &CAppConfig::SystemMic},
    {"uploadsinkurl", &CAppConfig::UploadSinkUrl},
    {"uploadsinktesturl", &CAppConfig::UploadSinkTestUrl},
    {"retrycount", &CAppConfig::RetryCount},
    {"retrydelay", &CAppConfig::RetryDelay},
    {"chunksize", &CAppConfig::ChunkSize},
    {"protocolswitchdelay", &CAppConfig::ProtocolSwitchDelay},
    {"diaglogging", &CAppConfig::UploadDiagLogs},
    {"retrycountdiaglog", &CAppConfig::RetryCountDiagLog},
    {"retrydelaydiaglog", &CAppConfig::RetryDelayDiagLog},
};

}  // namespace

void CAppConfig::LoadDefaults(const std::string& file) {
  CConfigFile cfg(file);
  const std::string web = kServiceWebHost;
  const std::string video = std::string("http://") + kServiceVideoHost;

  ConnectionTestUrl = cfg.GetString("urls", "ConnectionTestUrl", web + "/ConnectionTest.htm");
  TaskUrl = cfg.GetString("urls", "TaskUrl", web + "/GetTask.aspx");
  JobUploadedUrl = cfg.GetString("urls", "JobUploadedUrl", web + "/JobUploaded.aspx");
  JobRecordedUrl = cfg.GetString("urls", "JobRecordedUrl", web + "/JobRecorded.aspx");
  FTPUrl = cfg.GetString("urls", "FTPUrl", kServiceVideoHost);
  HTTPUrl = cfg.GetString("urls", "HTTPUrl", video + "/Uploads");
  UploadSinkUrl = cfg.GetString("urls", "UploadSinkUrl", video + "/uploadsink/UploadSink.aspx");
  UploadSinkTestUrl = cfg.GetString("urls", "UploadSinkTestUrl", video + "/uploadsink/connectiontest.aspx");
  GetVersionUrl = cfg.GetString("urls", "GetVersionUrl", web + "/getsrversion.aspx");
  ReviewUrl = cfg.GetString("urls", "ReviewUrl", web + "/JobReview.aspx");
  RealTimeLoggingUrl = cfg.GetString("urls", "RealTimeLoggingUrl", video + "/uploadsink/Logger.aspx");
  TesterFAQUrl = cfg.GetString("urls", "TesterFAQUrl", std::string(kServiceInfoHost) + "/testerfaq.htm");
  GetNetworkInfoUrl = cfg.GetString("urls", "GetNetworkInfoUrl", web + "/GetNetworkInfo.aspx");

  Threshold = cfg.GetInt("audio", "Threshold", 9000);
  Threshold2 = cfg.GetInt("audio", "Threshold2", 2000);
  StartingRecordingLevel = cfg.GetInt("audio", "StartingRecordingLevel", 6000);
  SampleInterval = cfg.GetInt("audio", "SampleInterval", 250);
  SampleCount = cfg.GetInt("audio", "SampleCount", 40);
  ThresholdCount = cfg.GetInt("audio", "ThresholdCount", 2);
  CompressSound = cfg.GetBool("audio", "CompressSound", true);
  SoundFormat = cfg.GetInt("audio", "SoundFormat", 64);
  RecordSound = cfg.GetBool("audio", "RecordSound", true);
  ShowSoundDialog = cfg.GetBool("audio", "ShowSoundDialog", false);
  SetMicChecked = cfg.GetBool("audio", "SetMicChecked", true);
  TestMic = cfg.GetBool("audio", "TestMic", false);
  SystemMic = cfg.GetBool("audio", "SystemMic", false);

  RecordMode = cfg.GetInt("video", "RecordMode", 1);
  CompatibilityMode = cfg.GetInt("video", "CompatibilityMode", 1);
  FPS = cfg.GetInt("video", "FPS", 10);

  ClearLogAtStart = cfg.GetBool("logging", "ClearLogAtStart", true);
  EnableFBLog = cfg.GetBool("logging", "EnableFBLog", false);
  UploadLog = cfg.GetBool("logging", "UploadLog", true);
  OnlineLog = cfg.GetBool("logging", "OnlineLog", true);
  UploadDiagLogs = cfg.GetBool("logging", "UploadDiagLogs", true);
  RetryCountDiagLog = cfg.GetInt("logging", "RetryCountDiagLog", 2);
  RetryDelayDiagLog = cfg.GetInt("logging", "RetryDelayDiagLog", 5);

  UploadUser = cfg.GetString("upload", "UploadUser", "uploader");
  UploadPassword = cfg.GetString("upload", "UploadPassword", "k71mvtqe5");
  FTPUploadTimeout = cfg.GetInt("upload", "FTPUploadTimeout", 30);
  FTPUploadCheckTime = cfg.GetInt("upload", "FTPUploadCheckTime", 10000);
  FTPTrialTimeout = cfg.GetInt("upload", "FTPTrialTimeout", 10000);
  UploadTries = cfg.GetInt("upload", "UploadTries", 3);
  FTPUploadFolder = cfg.GetString("upload", "FTPUploadFolder", "RawFiles");
  HTTPPutFirst = cfg.GetBool("upload", "HTTPPutFirst", true);

  RetryCount = cfg.GetInt("uploadsink", "RetryCount", 12);
  RetryDelay = cfg.GetInt("uploadsink", "RetryDelay", 15);
  // 0x20000 is 131,072.
  ChunkSize = cfg.GetInt("uploadsink", "ChunkSize", 0x20000);
  ProtocolSwitchDelay = cfg.GetInt("uploadsink", "ProtocolSwitchDelay", 10);

  UserID = cfg.GetString("misc", "UserID", "");
  // Counted in megabytes: CheckAvailableMemory compares it with the available bytes shifted right
  // by 20.
  MinAvailPhys = cfg.GetInt("misc", "MinAvailPhys", 30);
  PhoneMode = cfg.GetBool("misc", "PhoneMode", false);
  TestMode = cfg.GetBool("misc", "TestMode", false);
  DoVersionCheck = cfg.GetBool("misc", "DoVersionCheck", true);
  DoTVRCheck = cfg.GetBool("misc", "DoTVRCheck", true);
  MaxSleepTime = cfg.GetInt("misc", "MaxSleepTime", 15000);
  MovieTimeCheck = cfg.GetInt("misc", "MovieTimeCheck", 1200);
  MinMovieTime = cfg.GetInt("misc", "MinMovieTime", 600);
  DoFBRCheck = cfg.GetBool("misc", "DoFBRCheck", true);
  MaxAudioTestTime = cfg.GetInt("misc", "MaxAudioTestTime", 60);
  ShowIntroDialog = cfg.GetBool("misc", "ShowIntroDialog", true);
}

void CAppConfig::LogConfig() const {
  // Only fields listed in kLogged are written. GetVersionUrl, ReviewUrl, RealTimeLoggingUrl,
  // TesterFAQUrl, GetNetworkInfoUrl and the misc checks such as DoVersionCheck are loaded but not
  // logged.
  for (const Logged& entry : kLogged) {
    std::string text;
    // The alternative the variant holds decides the conversion: strings as they are, ints in
    // decimal, and bools as 1 or 0.
    if (auto s = std::get_if<std::string CAppConfig::*>(&entry.field))
      text = this->**s;
    else if (auto i = std::get_if<int CAppConfig::*>(&entry.field))
      text = std::to_string(this->**i);
    else
      text = (this->*std::get<bool CAppConfig::*>(entry.field)) ? "1" : "0";
    // Comparing two variants compares the member pointers they hold, so only the UploadPassword
    // row is masked, and only when it is non-empty. The mask is always three asterisks, which
    // hides the length.
    const bool secret = entry.field == Field(&CAppConfig::UploadPassword) && !text.empty();
    // Each line reads "log: label: value".
    Log(LOG_INFO, std::string("log: ") + entry.label + ": " + (secret ? std::string(3, '*') : text));
  }
}
