// The application object's own requests to the service: the version check, the network
// information, and the two requests to the job-check server.

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include <curl/curl.h>

#include "app/COrvellApp.h"
#include "app/core/ProgramVersion.h"
#include "logging/Log.h"
#include "net/HTTPRequestController.h"
#include "platform/system/Cursor.h"

namespace {

void LogAs(const char* prefix, const std::string& text) { Log(LOG_INFO, std::string(prefix) + ": " + text); }

// The whole calling order of the request controller for one GET.
std::string Fetch(const std::string& url) {
  // Each call sets up and tears down the library's global state around one easy handle. The handle
  // is cleaned up inside the inner block, before curl_global_cleanup runs.
  curl_global_init(CURL_GLOBAL_ALL);
  std::string result;
  {
    HTTPRequestController hrc;
    hrc.m_curl = curl_easy_init();
    hrc.SetURL(url);
    result = hrc.Execute();
    curl_easy_cleanup(hrc.m_curl);
  }
  curl_global_cleanup();
  return result;
}

// Cuts blanks, tabs, CR and LF from both ends. A text made only of these gives an empty result.
std::string Trim(const std::string& text) {
  const char* blanks = " \t\n\r";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Shows the wait cursor and holds the mouse still while a request blocks the thread.
class HeldCursor {
public:
  // The previous clip (possibly none) is saved before a zero-size clip at the current pointer
  // position pins the mouse. The destructor restores that clip and the arrow cursor.
  HeldCursor() : m_previousClip(platform::GetClipCursor()) {
    platform::SetCursorShape(platform::CursorShape::Wait);
    const auto at = platform::GetCursorPos();
    platform::ClipCursor(platform::CursorRect{at.x, at.y, at.x, at.y});
  }
  ~HeldCursor() {
    platform::SetCursorShape(platform::CursorShape::Arrow);
    platform::ClipCursor(m_previousClip);
  }
  HeldCursor(const HeldCursor&) = delete;
  HeldCursor& operator=(const HeldCursor&) = delete;

private:
  std::optional<platform::CursorRect> m_previousClip;
};

// The cursor is held only while the request runs. The result is logged after the block ends, when
// the cursor is free again.
std::string JobCheckRequest(const char* prefix, const std::string& url) {
  std::string result;
  {
    HeldCursor held;
    LogAs(prefix, "url=" + url);
    HTTPRequestController::Execute(url, result);
  }
  LogAs(prefix, "res=" + LogQuote(result));
  return result;
}

}  // namespace

// With both CR and LF present, it cuts at the later of the two. Example: "ab\ncd\r" gives
// "ab\ncd", and "ab\n\rcd" gives "ab\n".
std::string FirstLine(const std::string& text) {
  const auto cr = text.find('\r');
  const auto lf = text.find('\n');
  if (cr == std::string::npos && lf == std::string::npos) return text;
  if (cr == std::string::npos) return text.substr(0, lf);
  if (lf == std::string::npos) return text.substr(0, cr);
  return text.substr(0, std::max(cr, lf));
}

// Commas count as dots, the text is trimmed, empty pieces are skipped and only the first four
// pieces are kept. Missing pieces stay empty. Pieces compare as text, so "1.10" is older than
// "1.9", and "1.2" is older than "1.2.0" because "" sorts before "0".
int CompareVersions(std::string a, std::string b) {
  const auto components = [](std::string text) {
    for (char& c : text)
      if (c == ',') c = '.';
    text = Trim(text);
    std::string parts[4];
    int n = 0;
    std::string piece;
    for (std::size_t i = 0; i <= text.size() && n < 4; ++i) {
      if (i == text.size() || text[i] == '.') {
        if (!piece.empty()) parts[n++] = piece;
        piece.clear();
      } else {
        piece += text[i];
      }
    }
    return std::to_array(parts);
  };
  const auto left = components(std::move(a));
  const auto right = components(std::move(b));
  int result = 0;
  for (int i = 0; i < 4; ++i) {
    result = left[static_cast<size_t>(i)].compare(right[static_cast<size_t>(i)]);
    if (result != 0) return result;
  }
  return result;
}

bool COrvellApp::CheckSRVersion() {
  const char* prefix = "COrvellApp::CheckSRVersion";
  LogAs(prefix, "Url: " + m_config.GetVersionUrl);
  const std::string response = Fetch(m_config.GetVersionUrl);
  LogAs(prefix, "hrc.Execute returned: " + LogQuote(response));
  // An answer containing "Error" anywhere counts as passing, so it never stops start-up. Otherwise
  // the program version must not compare older than the answer's first line.
  if (response.find("Error") != std::string::npos) return true;
  return CompareVersions(kProgramVersion, FirstLine(response)) >= 0;
}

void COrvellApp::GetNetworkInfo() {
  const char* prefix = "COrvellApp::GetNetworkInfo";
  LogAs(prefix, "Url: " + m_config.GetNetworkInfoUrl);
  const std::string response = Fetch(m_config.GetNetworkInfoUrl);
  LogAs(prefix, "hrc.Execute returned: " + LogQuote(response));
  // m_publicAddress keeps its earlier value when the answer contains "Error".
  if (response.find("Error") == std::string::npos) m_publicAddress = FirstLine(response);
}

std::string COrvellApp::TVRRequest(const std::string& script) {
  Log(LOG_INFO, "COrvellApp::TVRRequest");
  std::string job;
  // Only the letters and digits of the loaded job number go into the query.
  for (unsigned char c : m_loadedJobNumber)
    if (std::isalnum(c)) job += static_cast<char>(c);
  return JobCheckRequest("COrvellApp::TVRRequest", m_jobCheckServer + "/cgi-bin/" + script + "?jnum=" + job);
}

std::string COrvellApp::TVRRequest2() {
  Log(LOG_INFO, "COrvellApp::TVRRequest2");
  std::string job;
  // Only digits remain here, since a character must be alphanumeric but not a letter.
  for (unsigned char c : m_loadedJobNumber)
    if (std::isalnum(c) && !std::isalpha(c)) job += static_cast<char>(c);
  return JobCheckRequest("COrvellApp::TVRRequest2", m_jobCheckServer + "/cgi-bin/check_job.cgi?jobnum=" + job);
}
