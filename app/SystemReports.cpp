// The diagnostic reports of the application object: the system data gathered at start-up and the
// two documents posted to the service's real-time logging page.

#include <algorithm>
#include <cctype>

#include "app/COrvellApp.h"
#include "app/core/ProgramVersion.h"
#include "logging/Log.h"
#include "net/CHttpLogger.h"
#include "net/CHttpLoggerException.h"
#include "net/TextFormat.h"
#include "platform/system/DiskSpace.h"
#include "platform/system/FileVersion.h"
#include "platform/system/LocalTime.h"
#include "platform/system/MemoryStatus.h"
#include "platform/system/ProgramPath.h"
#include "platform/system/Registry.h"
#include "platform/system/ScreenMetrics.h"
#include "ui/COrvellDlg.h"

namespace {

void LogAs(const char* prefix, const std::string& text) { Log(LOG_INFO, std::string(prefix) + ": " + text); }

std::string Lower(std::string text) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Apostrophes, double quotes and blanks off both ends.
std::string StripQuotes(const std::string& text) {
  // Returns empty when the text is only quotes and blanks.
  const char* strip = "'\" ";
  const auto first = text.find_first_not_of(strip);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(strip) - first + 1);
}

// The empty value name reads the key's default value. A missing value, or one that AsString cannot
// read, gives an empty text.
std::string DefaultValue(const platform::RegistryKey& key) {
  const auto value = key.Query("");
  if (!value) return {};
  return value->AsString().value_or("");
}

// One entry line; CLOSE is " />" or "/>".
std::string Entry(const char* name, const std::string& value, const char* close) {
  // VALUE is inserted as given, so callers escape text themselves. Numbers from to_string need no
  // escaping.
  return std::string("  <Entry name=\"") + name + "\" value=\"" + value + "\"" + close + "\r\n";
}

constexpr const char* kWithBlank = " />";
constexpr const char* kNoBlank = "/>";
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n";

// The tester's e-mail address and the job identifier as the main dialog holds them; empty when
// there is no main dialog.
std::pair<std::string, std::string> MainDialogIdentity() {
  // Finds the main window through the running application and uses it only if it is a COrvellDlg.
  // Reports sent while no dialog is registered carry empty e-mail and job fields.
  const auto* app = platform::Application::Current();
  const auto* dialog = app ? dynamic_cast<const COrvellDlg*>(app->MainWindow()) : nullptr;
  if (!dialog) return {};
  return {dialog->m_strUserId, dialog->m_strJobNumber};
}

}  // namespace

// Each input character is handled once, so an existing entity is escaped again rather than kept.
// Example: "a<b & c" becomes "a&lt;b &amp; c".
std::string XmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c; break;
    }
  }
  return out;
}

// Fills both the members that BuildSystemProfile reads and the text logged at start-up. The CPU,
// disk and Flash lines are added only when their lookups succeed. GetNetworkInfo runs before the
// memory check, so the public address is fetched even when memory turns out short.
bool COrvellApp::CollectSystemInfo(std::string& text) {
  const platform::MemoryStatus memory = platform::QueryMemoryStatus();
  // Sizes are logged in kilobytes, rounded down. Example: 2,048,000 bytes prints as 2000.
  const auto kb = [](std::uint64_t bytes) { return static_cast<long>(bytes / 1024); };
  text += TextFormat("The MemoryStatus structure is %ld bytes long.", static_cast<long>(memory.length));
  text += TextFormat(" It should be %d.\n", 32);
  text += TextFormat("%ld percent of memory is in use.\n", static_cast<long>(memory.memoryLoad));
  // %*ld takes the width 7 from the argument list, so each value is right-aligned in seven
  // columns.
  text += TextFormat("There are %*ld total %sbytes of physical memory.\n", 7, kb(memory.totalPhys), "K");
  text += TextFormat("There are %*ld free %sbytes of physical memory.\n", 7, kb(memory.availPhys), "K");
  text += TextFormat("There are %*ld total %sbytes of paging file.\n", 7, kb(memory.totalPageFile), "K");
  text += TextFormat("There are %*ld free %sbytes of paging file.\n", 7, kb(memory.availPageFile), "K");
  text += TextFormat("There are %*ld total %sbytes of virtual memory.\n", 7, kb(memory.totalVirtual), "K");
  text += TextFormat("There are %*ld free %sbytes of virtual memory.\n", 7, kb(memory.availVirtual), "K");
  // The raw byte counts are kept, and the profile reports them unscaled.
  m_totalPhys = memory.totalPhys;
  m_availPhys = memory.availPhys;

  if (const auto cpu = platform::RegistryKey::Open(platform::Hive::LocalMachine,
                                                   "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0")) {
    const auto mhz = cpu->Query("~MHz");
    const auto name = cpu->Query("ProcessorNameString");
    const auto identifier = cpu->Query("Identifier");
    // A missing ~MHz value, or one that is not a DWORD, gives a speed of 0. A missing name gives
    // an empty name.
    m_cpuSpeed = mhz ? mhz->AsDWord().value_or(0) : 0;
    m_cpuName = name ? name->AsString().value_or("") : "";
    const std::string id = identifier ? identifier->AsString().value_or("") : "";
    text += TextFormat("CPU Data: Speed (MHz): %u, Name: %s, Identifier: %s\n", m_cpuSpeed, m_cpuName.c_str(), id.c_str());
  }

  std::string command;
  if (const auto key = platform::RegistryKey::Open(platform::Hive::ClassesRoot, "HTTP\\shell\\open\\command"))
    command = DefaultValue(*key).substr(0, 1024);
  text += TextFormat("Default browser: %s\n", command.c_str());
  const std::string lowered = Lower(command);
  // Everything up to and including the first ".exe" of the lowercased command becomes the browser
  // path, with quotes and blanks stripped. Example: "\"C:\\Prog\\B.exe\" -- \"%1\"" gives
  // c:\\prog\\b.exe, so the stored path is lowercase.
  if (const auto exe = lowered.find(".exe"); exe != std::string::npos) {
    m_browserExe = StripQuotes(lowered.substr(0, exe + 4));
    m_browserVersion = GetFileVersionText(m_browserExe);
    text += TextFormat("Browser version: %s\n", m_browserVersion.empty() ? "0.0.0.0" : m_browserVersion.c_str());
  } else {
    text += "Unable to retrieve browser version.\n";
  }

  // The file system that holds the program.
  const std::string root = platform::ProgramFolder();
  // The line is left out when the space query fails.
  if (const auto space = platform::QueryDiskSpace(root))
    text += TextFormat("Space on drive: '%s' total: %llu free: %llu\n", root.c_str(),
                       static_cast<unsigned long long>(space->totalBytes),
                       static_cast<unsigned long long>(space->freeBytes));

  text += TextFormat("UTC Time: %s\n", platform::FormatUtcNow("%c", 128).c_str());

  const auto screen = platform::QueryScreenMetrics();
  // These values are kept for the screen entries of BuildSystemProfile.
  m_numberMonitors = screen.monitors;
  m_screenWidth = screen.width;
  m_screenHeight = screen.height;
  m_screenDpi = screen.dpi;
  m_colorDepth = screen.colorDepth;
  text += TextFormat("Vudeda Data: # Monitors: %i, Resolution: %i x %i, DPI: %i, Color Depth: %i\n", m_numberMonitors,
                     m_screenWidth, m_screenHeight, m_screenDpi, m_colorDepth);

  std::string flash;
  // m_flashPath and m_flashVersion keep their earlier values when no handler is found.
  if (FindExtensionHandler("swf", flash)) {
    m_flashPath = flash;
    m_flashVersion = GetFileVersionText(flash);
    text += TextFormat("Flash Path: %s\nFlash Version: %s\n", m_flashPath.c_str(), m_flashVersion.c_str());
  }

  GetNetworkInfo();
  return CheckAvailableMemory(memory.availPhys);
}

// Follows the classes view step by step. The extension key's default value gives the class name,
// cut to 260 characters. That class's CLSID default value names the class key, where
// InprocServer32 is tried before LocalServer32. The server key's default value is stripped of
// quotes and blanks. Any missing step returns false and leaves PATH unchanged.
bool COrvellApp::FindExtensionHandler(std::string extension, std::string& path) const {
  using platform::Hive;
  using platform::RegistryKey;
  // Example: "swf" becomes ".swf", ".swf" stays as it is, and an empty text becomes ".".
  if (extension.empty() || extension.front() != '.') extension.insert(0, ".");
  // The classes view is read-only here; reading is all this needs.
  const auto extensionKey = RegistryKey::Open(Hive::ClassesRoot, extension);
  if (!extensionKey) return false;
  const std::string progId = DefaultValue(*extensionKey).substr(0, 260);
  // The class name must also exist as its own key before its CLSID subkey is read.
  if (progId.empty() || !RegistryKey::Open(Hive::ClassesRoot, progId)) return false;
  const auto clsidKey = RegistryKey::Open(Hive::ClassesRoot, progId + "\\CLSID");
  if (!clsidKey) return false;
  const std::string clsid = DefaultValue(*clsidKey);
  if (clsid.empty()) return false;
  const std::string classKey = "CLSID\\" + clsid;
  auto server = RegistryKey::Open(Hive::ClassesRoot, classKey + "\\InprocServer32");
  if (!server) server = RegistryKey::Open(Hive::ClassesRoot, classKey + "\\LocalServer32");
  if (!server) return false;
  const auto value = server->Query("");
  if (!value || !value->AsString()) return false;
  path = StripQuotes(*value->AsString());
  return true;
}

std::string COrvellApp::GetFileVersionText(const std::string& path) const {
  const auto version = platform::QueryFileVersion(path);
  if (!version) return {};
  return TextFormat("%u.%u.%u.%u", version->mostSignificant >> 16, version->mostSignificant & 0xFFFF,
                    version->leastSignificant >> 16, version->leastSignificant & 0xFFFF);
}

// Text fields are escaped and numbers are written by to_string. The browser, Flash and address
// entries close without a blank, and the others close with one. Lines end in CR LF. The document
// reads only members filled earlier by GetVersionInfo, CollectSystemInfo and GetNetworkInfo, so
// fields never filled go out empty or as initialised.
std::string COrvellApp::BuildSystemProfile(const std::string& testerEmail, const std::string& jobId) const {
  std::string xml = kDeclaration;
  xml += "<SystemProfile>\r\n";
  xml += Entry("TesterEmail", XmlEscape(testerEmail), kWithBlank);
  xml += Entry("JobID", XmlEscape(jobId), kWithBlank);
  xml += Entry("SRVersion", XmlEscape(ProgramVersionForDisplay()), kWithBlank);
  // The time is taken when the document is built, not at start-up.
  xml += Entry("UTCTime", XmlEscape(platform::FormatUtcNow("%c", 128)), kWithBlank);
  xml += Entry("OS", XmlEscape(m_osVersion), kWithBlank);
  xml += Entry("TotalMemory", std::to_string(m_totalPhys), kWithBlank);
  xml += Entry("FreeMemory", std::to_string(m_availPhys), kWithBlank);
  xml += Entry("BrowserExe", XmlEscape(m_browserExe), kNoBlank);
  xml += Entry("BrowserVersion", XmlEscape(m_browserVersion), kNoBlank);
  xml += Entry("VudedaResX", std::to_string(m_screenWidth), kWithBlank);
  xml += Entry("VudedaResY", std::to_string(m_screenHeight), kWithBlank);
  xml += Entry("VudedaDPI", std::to_string(m_screenDpi), kWithBlank);
  xml += Entry("VudedaColorDepth", std::to_string(m_colorDepth), kWithBlank);
  xml += Entry("NumberMonitors", std::to_string(m_numberMonitors), kWithBlank);
  xml += Entry("CPUName", XmlEscape(m_cpuName), kWithBlank);
  xml += Entry("CPUSpeed", std::to_string(m_cpuSpeed), kWithBlank);
  xml += Entry("FlashExe", XmlEscape(m_flashPath), kNoBlank);
  xml += Entry("FlashVersion", XmlEscape(m_flashVersion), kNoBlank);
  xml += Entry("UserHostAddress", XmlEscape(m_publicAddress), kNoBlank);
  xml += "</SystemProfile>\r\n";
  return xml;
}

std::string COrvellApp::BuildMovieTooShort(const std::string& testerEmail, const std::string& jobId,
                                           bool isTechProblem, const std::string& note) const {
  std::string xml = kDeclaration;
  xml += "<MovieTooShort>\r\n";
  xml += Entry("TesterEmail", XmlEscape(testerEmail), kWithBlank);
  xml += Entry("JobID", XmlEscape(jobId), kWithBlank);
  // The Type value is one of two fixed texts chosen by isTechProblem, so it needs no escaping.
  xml += Entry("Type", isTechProblem ? "MovieTooShortTechProblem" : "MovieTooShortExplanation", kWithBlank);
  xml += Entry("Note", XmlEscape(note), kWithBlank);
  xml += "</MovieTooShort>\r\n";
  return xml;
}

// Builds the profile, posts it with code 1001 and logs the server's answer. A CHttpLoggerException
// from constructing the logger or from posting is logged and swallowed, so the caller carries on.
void COrvellApp::LogSystemInfo() {
  const char* prefix = "COrvellApp::LogSystemInfo";
  try {
    CHttpLogger logger(m_config.RealTimeLoggingUrl);
    const auto [email, job] = MainDialogIdentity();
    const std::string document = BuildSystemProfile(email, job);
    LogAs(prefix, "Posting system profile data");
    logger.Log(1001, document, true);
    LogAs(prefix, TextFormat("Posted system profile data. Server response was: %s", logger.m_response.c_str()));
  } catch (const CHttpLoggerException& e) {
    LogAs(prefix, TextFormat("Caught CHttpLoggerException logging system profile. The message is: '%s'. Ignoring.",
                             e.m_strMessage.c_str()));
  }
}

void COrvellApp::LogMovieTooShortText(bool isTechProblem, std::string note) {
  const char* prefix = "COrvellApp::LogMovieTooShortText";
  try {
    CHttpLogger logger(m_config.RealTimeLoggingUrl);
    const auto [email, job] = MainDialogIdentity();
    const std::string document = BuildMovieTooShort(email, job, isTechProblem, note);
    LogAs(prefix, "Posting movie too short data");
    // Code 2001 goes with the tech-problem Type entry and 2002 with the explanation one.
    logger.Log(isTechProblem ? 2001 : 2002, document, true);
    LogAs(prefix, TextFormat("Posted movie too short data. Server response was: %s", logger.m_response.c_str()));
  } catch (const CHttpLoggerException& e) {
    LogAs(prefix, TextFormat("Caught CHttpLoggerException logging movie too short data. The message is: '%s'. Ignoring.",
                             e.m_strMessage.c_str()));
  }
}
