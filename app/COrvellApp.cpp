/*
 * Runs the program's start-up. The constructor loads the configuration and attaches a console
 * appender and a file appender to the logger, and the destructor detaches them again. InitInstance
 * then keeps a fixed order: optional log clearing, OS version, system data with the memory check,
 * configuration logging, the installation identifier, the service version check, the mixer dump,
 * and the modal main dialog. Every early exit and the normal end return false, so the program
 * stops once InitInstance returns. MessageBoxExcl and Ask write their text to the log before
 * showing a box.
 */
#include "app/COrvellApp.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "app/core/ProgramVersion.h"
#include "logging/CConsoleLogAppender.h"
#include "logging/CFileLogAppender.h"
#include "logging/DataFolder.h"
#include "logging/Log.h"
#include "platform/audio/AudioSystem.h"
#include "platform/framework/MessageBoxWindow.h"
#include "platform/system/MemoryStatus.h"
#include "platform/system/OsVersion.h"
#include "platform/system/Random.h"
#include "platform/system/Registry.h"
#include "sound/CMixerDump.h"
#include "ui/COrvellDlg.h"

namespace {

const char kInstallationKey[] = "Software\\Brindle\\Vorevu Vuvuradi";
const char kInstallationValue[] = "InstallationID";

// Measures the formatted length first with a null buffer, then formats into a string one byte
// longer so snprintf has room for its terminator, and trims that byte off. A negative n (a format
// error) gives an empty string. Example: "%d" with 42 gives n=2, a 3-byte buffer, then size 2.
std::string Printf(const char* format, auto... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, args...);
  text.resize(static_cast<size_t>(std::max(n, 0)));
  return text;
}

// Every line logged this way is at LOG_INFO and reads "prefix: text".
void LogAs(const char* prefix, const std::string& text) { Log(LOG_INFO, std::string(prefix) + ": " + text); }

}  // namespace

COrvellApp::COrvellApp(const std::string& configFile) {
  // The configuration is loaded first, so later steps such as log clearing, the memory threshold
  // and the service URLs read the loaded values.
  m_config.LoadDefaults(configFile);

  // The logger gets only raw pointers, and the unique_ptr members keep ownership. This is why the
  // destructor must remove both appenders before the members are destroyed.
  m_consoleAppender = std::make_unique<CConsoleLogAppender>("%d-%t | %s | %e | %m");
  m_consoleAppender->SetSource(LOGGER_NAME);
  AddAppender(m_consoleAppender.get());

  m_fileAppender = std::make_unique<CFileLogAppender>("%d-%t|%e| %m", GetLogFilePath());
  m_fileAppender->SetSource(LOGGER_NAME);
  AddAppender(m_fileAppender.get());

  Log(LOG_WARNING, "COrvellApp::COrvellApp");
}

COrvellApp::~COrvellApp() {
  // The appenders leave the logger before they go, so a late line cannot reach a dead appender.
  RemoveAppender(m_fileAppender.get());
  RemoveAppender(m_consoleAppender.get());
}

bool COrvellApp::InitInstance() {
  // Clearing happens before the start banner, so after a clear the banner opens the log.
  if (m_config.ClearLogAtStart) ClearLogs();
  Log(LOG_INFO, "\n\n-- START ORVELL --\n");
  Log(LOG_INFO, "COrvellApp::InitInstance");
  // Fills m_osVersion, which BuildSystemProfile reads later. When both version queries fail, it
  // stays as it was.
  GetVersionInfo();
  LogAs("COrvellApp::InitInstance", std::string("Program Version: ") + kProgramVersion);

  std::string systemText;
  // CollectSystemInfo also fetches the network information and runs the memory check. Its text is
  // logged even when memory is short, and only after that does start-up stop.
  const bool enoughMemory = CollectSystemInfo(systemText);
  LogAs("COrvellApp::InitInstance", systemText);
  if (!enoughMemory) return false;

  m_config.LogConfig();

  // Rich edit, common controls and OLE need no initialisation on the headless desktop; the
  // registry key name of the framework is fixed ("Brindle") by the registry's own layout.
  EstablishInstallationId();

  // With DoVersionCheck off, the service is never asked. CheckSRVersion passes any answer that
  // contains "Error", so only a readable answer naming a newer version stops the program here.
  if (m_config.DoVersionCheck && !CheckSRVersion()) {
    // The app name carries the display version before the box is shown, because the box takes
    // AppName() as its title.
    SetAppName(Printf("Vorevu Vuvuradi - Version %s", ProgramVersionForDisplay().c_str()));
    // A plain box with an OK button: no exclamation icon, and not one of the logged warnings.
    platform::MessageBox(
        "You are not running the latest version of Vorevu Vuvuradi.\n\nPlease go to the Your Account page and "
        "click \"Launch Vorevu Vuvuradi\".",
        AppName(), platform::MB_OK);
    return false;
  }

  // Without a mixer device there is no microphone to record: the program ends silently.
  if (platform::Audio().MixerGetNumDevs() == 0) return false;
  // Runs only when at least one mixer device exists. The mixer is closed again before the dialog
  // opens.
  DumpMixers();
  TheMixerDump().CloseMixer();

  COrvellDlg dialog;
  // The dialog is the registered main window while it runs, which lets MainDialogIdentity in the
  // reports find it. It is unregistered before the stack object is destroyed, so no pointer to it
  // remains.
  SetMainWindow(&dialog);
  dialog.DoModal();
  SetMainWindow(nullptr);
  return false;
}

// Creates the key when it cannot be opened. A stored value is reused only when it is a string or
// expandable string whose text can be read. Otherwise a new GUID is made, stripped of braces,
// stored and kept. When GUID creation fails, nothing is stored, m_installationId keeps its earlier
// value and that value is still logged.
void COrvellApp::EstablishInstallationId() {
  auto key = platform::RegistryKey::Open(platform::Hive::CurrentUser, kInstallationKey, true);
  if (!key) key = platform::RegistryKey::Create(kInstallationKey);
  if (!key) return;  // no registry: the identifier stays empty and is not logged

  const auto stored = key->Query(kInstallationValue);
  const bool usable = stored &&
                      (stored->type == platform::RegistryType::String ||
                       stored->type == platform::RegistryType::ExpandString) &&
                      stored->AsString();
  if (usable) {
    m_installationId = *stored->AsString();
  } else if (const auto guid = platform::CreateGuid()) {
    std::string text = platform::GuidToRegistryText(*guid);
    // Braces off both ends, the right end first.
    const auto last = text.find_last_not_of("{}");
    // Example: "{AB-12}" loses the closing brace first, giving "{AB-12", then the leading one,
    // giving "AB-12". A text made only of braces makes find_last_not_of return npos, so the first
    // erase clears it.
    text.erase(last == std::string::npos ? 0 : last + 1);
    text.erase(0, text.find_first_not_of("{}"));
    m_installationId = text;
    key->Set(kInstallationValue, platform::RegistryValue::FromString(m_installationId));
  }
  LogAs("COrvellApp::InitInstance", Printf("Installation id: %s", m_installationId.c_str()));
}

// Queries with true first and falls back to false. Each failure is logged under the legacy call
// names.
void COrvellApp::GetVersionInfo() {
  auto version = platform::QueryOsVersion(true);
  if (!version) {
    LogAs("GetVersionInfo", "GetVersionEx failed.");
    version = platform::QueryOsVersion(false);
    if (!version) {
      LogAs("GetVersionInfo", "GetVersionEx2 failed.");
      return;
    }
  }
  m_osMajorVersion = version->major;
  LogAs("GetVersionInfo",
        Printf("dwMajorVersion=%i dwMinorVersion=%i dwBuildNumber=%i wSuiteMask=%i szCSDVersion=%s",
               static_cast<int>(version->major), static_cast<int>(version->minor), static_cast<int>(version->build),
               static_cast<int>(version->suiteMask), version->servicePack.c_str()));
  m_osVersion = Printf("%u.%u.%u %s", version->major, version->minor, version->build, version->servicePack.c_str());
}

// Shifting right by 20 turns bytes into whole megabytes, rounding down. Example: 31,457,279 bytes
// gives 29 MB and fails the default MinAvailPhys of 30.
bool COrvellApp::CheckAvailableMemory(std::uint64_t availPhys) {
  if (static_cast<long long>(availPhys >> 20) >= m_config.MinAvailPhys) return true;
  MessageBoxExcl(Printf(
      "Your system doesn't have enough available memory (RAM). At least %d MB of available physical memory is "
      "needed to run this screen recorder.\r\n\r\nPlease close down any unnecessary applications and then try again.",
      m_config.MinAvailPhys));
  return false;
}

// Every box through here is logged first and has an OK button and an exclamation icon.
void COrvellApp::MessageBoxExcl(std::string text) {
  LogAs("COrvellApp::MessageBoxExcl", text);
  platform::MessageBox(text, AppName(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// True only when the tester picks Yes; any other result of the box counts as No.
bool COrvellApp::Ask(std::string text) {
  LogAs("COrvellApp::Ask", text);
  return platform::MessageBox(text, AppName(), platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
}
