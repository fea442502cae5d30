#pragma once
// What the rest of the program reads and calls on the application object: the configuration
// record, the program-wide values (installation identifier, operating-system version, the selected
// microphone, collected system data) and the operations that the dialogs, the recording panel and
// the network classes use. COrvellApp (app/) is the one implementation; it runs the main dialog,
// so the code below it knows the application object only through this base.

#include <cstdint>
#include <string>

#include "app/config/CAppConfig.h"
#include "platform/framework/Application.h"
#include "sound/DeviceMic.h"

class COrvellAppBase : public platform::Application {
public:
  // Every message box shown to the tester goes through these two, so its text is also logged.
  virtual void MessageBoxExcl(std::string text) = 0;
  virtual bool Ask(std::string text) = 0;
  // Diagnostic reports to the service's real-time logging page.
  virtual void LogSystemInfo() = 0;
  virtual void LogMovieTooShortText(bool isTechProblem, std::string note) = 0;
  // Asks the job-check server to run SCRIPT for the loaded job; blocks until the answer is in.
  virtual std::string TVRRequest(const std::string& script) = 0;
  // Asks the job-check server whether the loaded job's telephone recording is in.
  virtual std::string TVRRequest2() = 0;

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
};

// The process's application object.
COrvellAppBase& GetOrvellApp();
