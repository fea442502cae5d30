#pragma once
// The program's application object: one global instance, constructed during static initialisation.
// Its constructor reads the configuration and starts the log; InitInstance runs the start-up steps
// and the main dialog, and always returns false, so closing the main dialog ends the program.

#include <cstdint>
#include <memory>
#include <string>

#include "app/CAppConfig.h"
#include "platform/framework/Application.h"
#include "sound/DeviceMic.h"

class CConsoleLogAppender;
class CFileLogAppender;

class COrvellApp : public platform::Application {
public:
  // CONFIG_FILE is "Orvell.cfg" in the current directory; tests name another.
  explicit COrvellApp(const std::string& configFile = "Orvell.cfg");
  ~COrvellApp() override;

  bool InitInstance() override;

  // Every message box shown to the tester goes through these two, so its text is also logged.
  void MessageBoxExcl(std::string text);
  bool Ask(std::string text);

  void GetVersionInfo();
  // Gathers the system data into this object and into TEXT, and runs the memory check; false only
  // when the memory check fails.
  bool CollectSystemInfo(std::string& text);
  // The memory check: AVAIL_PHYS bytes against MinAvailPhys megabytes; shows the message and
  // returns false when there is too little.
  bool CheckAvailableMemory(std::uint64_t availPhys);
  // Reads the installation identifier from the registry, or makes and stores a new one; logs it.
  void EstablishInstallationId();

  // Diagnostic reports to the service's real-time logging page (SystemReports.cpp).
  void LogSystemInfo();
  void LogMovieTooShortText(bool isTechProblem, std::string note);
  // The <SystemProfile> and <MovieTooShort> documents as they are posted.
  std::string BuildSystemProfile(const std::string& testerEmail, const std::string& jobId) const;
  std::string BuildMovieTooShort(const std::string& testerEmail, const std::string& jobId, bool isTechProblem,
                                 const std::string& note) const;
  // The server file of the handler registered for EXTENSION; false, PATH unchanged, when none.
  bool FindExtensionHandler(std::string extension, std::string& path) const;
  // The product version of PATH as "a.b.c.d"; empty when the file has no version data.
  std::string GetFileVersionText(const std::string& path) const;

  // Service checks (ServiceChecks.cpp): all block the calling thread until the answer is in.
  bool CheckSRVersion();
  void GetNetworkInfo();
  std::string TVRRequest(const std::string& script);
  std::string TVRRequest2();

  DeviceMic m_SelectedDeviceMic;
  std::uint32_t m_osMajorVersion{0};
  std::string m_loadedJobNumber;
  bool m_phoneMode{false};
  bool m_noServiceJob{false};
  CAppConfig m_config;
  std::string m_installationId;
  std::string m_osVersion;

  // System data.
  std::uint64_t m_totalPhys{0};
  std::uint64_t m_availPhys{0};
  std::string m_browserExe;
  std::string m_browserVersion;
  int m_screenWidth{0};
  int m_screenHeight{0};
  int m_screenDpi{0};
  int m_colorDepth{0};
  int m_numberMonitors{0};
  std::string m_cpuName;
  std::uint32_t m_cpuSpeed{0};
  std::string m_flashPath;
  std::string m_flashVersion;
  std::string m_publicAddress;

  // The job-check server, a fixed endpoint of the service.
  std::string m_jobCheckServer{"http://tvr.brindle.example"};

private:
  std::unique_ptr<CConsoleLogAppender> m_consoleAppender;
  std::unique_ptr<CFileLogAppender> m_fileAppender;
};

// The process's application object.
COrvellApp& GetOrvellApp();

// XML text escaping: & ' " < > become entities, the ampersand first.
std::string XmlEscape(const std::string& text);
// Compares two four-part versions component by component as text: negative when A is older.
int CompareVersions(std::string a, std::string b);
// The first line of a service answer (a CR LF ending keeps its CR).
std::string FirstLine(const std::string& text);
