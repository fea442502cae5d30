#pragma once
// The program's application object: one global instance, constructed during static initialisation.
// Its constructor reads the configuration and starts the log; InitInstance runs the start-up steps
// and the main dialog, and always returns false, so closing the main dialog ends the program.

#include <cstdint>
#include <memory>
#include <string>

#include "app/core/COrvellAppBase.h"

class CConsoleLogAppender;
class CFileLogAppender;

class COrvellApp : public COrvellAppBase {
public:
  // CONFIG_FILE is "Orvell.cfg" in the current directory; tests name another.
  explicit COrvellApp(const std::string& configFile = "Orvell.cfg");
  ~COrvellApp() override;

  bool InitInstance() override;

  // Every message box shown to the tester goes through these two, so its text is also logged.
  void MessageBoxExcl(std::string text) override;
  bool Ask(std::string text) override;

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
  void LogSystemInfo() override;
  void LogMovieTooShortText(bool isTechProblem, std::string note) override;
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
  std::string TVRRequest(const std::string& script) override;
  std::string TVRRequest2() override;

private:
  std::unique_ptr<CConsoleLogAppender> m_consoleAppender;
  std::unique_ptr<CFileLogAppender> m_fileAppender;
};

// XML text escaping: & ' " < > become entities, the ampersand first.
std::string XmlEscape(const std::string& text);
// Compares two four-part versions component by component as text: negative when A is older.
int CompareVersions(std::string a, std::string b);
// The first line of a service answer (a CR LF ending keeps its CR).
std::string FirstLine(const std::string& text);
