/*
 * Opens a web address in the default browser. IsBrowserAddress filters the address,
 * ReadBrowserCommand reads the browser's command from the registry, BuildBrowserCommandLine joins
 * the two into one command line, and ExecuteExternalFile starts it and polls for a visible window
 * of the new process. The constructor runs these steps in that order and stops at the first one
 * that fails. Only the constructor keeps a result, the window handle, which stays kNoWindow on
 * every failure.
 */
#include "ui/CBrowserStuff.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "logging/Log.h"
#include "platform/framework/TopLevelWindows.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/Sleep.h"
#include "ui/JobDocument.h"

namespace {

// Registry texts of 1024 characters or more count as unreadable, so ReadBrowserCommand returns an
// empty text for them.
constexpr std::size_t kRegistryValueLimit = 1024;
constexpr int kWaitStepMs = 100;

void LogAs(const char* prefix, const std::string& text) { Log(LOG_INFO, std::string(prefix) + ": " + text); }

// Formats a window handle with %p for the log lines.
std::string HandleText(platform::WindowHandle handle) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle)));
  return text;
}

}  // namespace

std::string ReadBrowserCommand() {
  // The default value of HKEY_CLASSES_ROOT\HTTP\shell\open\command names the program that opens
  // http addresses; its type must be a string or an expandable string.
  const auto key = platform::RegistryKey::Open(platform::Hive::ClassesRoot, "HTTP\\shell\\open\\command");
  if (!key) return {};
  const auto value = key->Query("");
  if (!value || (value->type != platform::RegistryType::String && value->type != platform::RegistryType::ExpandString))
    return {};
  auto text = value->AsString();
  if (!text) return {};
  if (text->size() >= kRegistryValueLimit) return {};  // does not fit the value buffer
  return *text;
}

bool IsBrowserAddress(const std::string& url) {
  // The text "about:blank" is accepted only as an exact match.
  if (url == "about:blank") return true;
  std::string_view rest;
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (url.size() < scheme.size()) continue;
    const bool same = std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
      return a == std::tolower(static_cast<unsigned char>(b));
    });
    if (same) rest = std::string_view(url).substr(scheme.size());
  }
  if (rest.empty()) return false;
  return std::all_of(rest.begin(), rest.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

std::string BuildBrowserCommandLine(std::string command, const std::string& url) {
  std::transform(command.begin(), command.end(), command.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The erase runs to the end of the text, so anything after a quoted "%1" goes too.
  if (const auto at = command.find("\"%1\""); at != std::string::npos) command.erase(at);
  // Backslashes count only before a double quote: those are doubled and the quote escaped.
  std::string argument;
  std::size_t backslashes = 0;
  for (char c : url) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // For the input a\"b, the backslash is copied, then two more are added before the quote,
      // giving a\\\"b. The original backslash is doubled and the quote gets its own escape.
      // Backslashes that are not followed by a quote stay as they are.
      if (c == '"') argument.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    argument += c;
  }
  // The argument is not put in quotes. IsBrowserAddress has already refused blanks, so the address
  // stays one token.
  return command + " " + argument;
}

platform::WindowHandle ExecuteExternalFile(const std::string& commandLine, const std::string& args,
                                           int maxSleepTime, std::stop_token stop) {
  LogAs("ExecuteExternalFile", commandLine + " args: " + args);
  if (commandLine.size() >= CBrowserStuff::kCommandLineBuffer) {
    LogAs("ExecuteExternalFile", "Error: command line too long (" + std::to_string(commandLine.size()) +
                                     " characters, at most " + std::to_string(CBrowserStuff::kCommandLineBuffer - 1) +
                                     "); the browser is not started.");
    LogAs("ExecuteExternalFile", "g_hWnd=" + HandleText(platform::kNoWindow));
    return platform::kNoWindow;
  }
  const auto process = platform::CreateProcess(commandLine);

  platform::WindowHandle found = platform::kNoWindow;
  // The loop ends when a window is found, when waited reaches maxSleepTime, or when a stop is
  // requested. 15000 ms allows at most 150 polls; a maxSleepTime of 0 or less returns kNoWindow at
  // once.
  for (int waited = 0; found == platform::kNoWindow && waited < maxSleepTime && !stop.stop_requested(); waited += kWaitStepMs) {
    platform::SleepFor(std::chrono::milliseconds(kWaitStepMs));
    // When the process could not be created, the loop still sleeps out the whole wait and then
    // returns kNoWindow.
    if (!process) continue;
    // Every window is looked at; when several match, the last one wins.
    for (const auto& window : platform::EnumTopLevelWindows()) {
      if (!window.visible) continue;
      // A window is taken when it belongs to the new process or to the process's first thread.
      if (window.processId == process->processId || window.threadId == process->threadId) found = window.handle;
    }
  }
  LogAs("ExecuteExternalFile", "g_hWnd=" + HandleText(found));
  return found;
}

CBrowserStuff::CBrowserStuff(const std::string& url, bool placeWindow, int left, int top, int right, int bottom,
                             int maxSleepTime, std::stop_token stop) {
  if (!IsBrowserAddress(url)) {
    LogAs("CBrowserStuff::CBrowserStuff", "Error: not a web address, not opened: \"" + PrintableExcerpt(url, 200) + "\"");
    return;
  }
  const std::string browser = ReadBrowserCommand();
  if (browser.empty()) {
    // Without a browser the address itself would be started as a program.
    LogAs("CBrowserStuff::CBrowserStuff", "Unable to launch browser");
    return;
  }
  const std::string commandLine = BuildBrowserCommandLine(browser, url);
  m_hBrowserWnd = ExecuteExternalFile(commandLine, url, maxSleepTime, stop);
  if (placeWindow && m_hBrowserWnd != platform::kNoWindow) {
    // The width and height come from the corner coordinates. With left 0 and right 1280, the width
    // is 1280. The window is placed before it is maximised, so that placement is its normal size.
    platform::SetWindowPos(m_hBrowserWnd, left, top, right - left, bottom - top, true);
    platform::ShowWindow(m_hBrowserWnd, platform::SW_SHOWMAXIMIZED);
  }
}
