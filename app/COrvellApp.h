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
  std::string m_publicAddress;

private:
  std::unique_ptr<CConsoleLogAppender> m_consoleAppender;
  std::unique_ptr<CFileLogAppender> m_fileAppender;
};

// The process's application object.
COrvellApp& GetOrvellApp();
