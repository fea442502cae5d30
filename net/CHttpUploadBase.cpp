/*
 * Provides the machinery the HTTP transfers share. It holds one Internet session, created on first
 * use under a mutex, and the last-error code in an atomic. It also parses the URL into the server
 * fields and reads replies. Its retry loop calls Wait between failed attempts, and it builds the
 * parts of a single-part multipart body. Subclasses call ParseUrl in their constructor,
 * OpenSession for each operation, and RunRetried around each network step.
 */
#include "net/CHttpUploadBase.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/base/Text.h"
#include "platform/inet/InternetError.h"
#include "platform/inet/UrlParts.h"
#include "platform/system/Sleep.h"
#include "platform/system/TickCount.h"

using platform::Printf;

namespace {

struct SharedSession {
  std::mutex mutex;
  std::unique_ptr<platform::inet::InternetSession> session;
  platform::inet::SessionOptions options;
};

SharedSession& Shared() {
  static SharedSession shared;
  return shared;
}

std::atomic<std::uint32_t> g_lastInternetError{0};

}  // namespace

CHttpUploadBase::CHttpUploadBase(std::string url, std::uint32_t retryCount, std::uint32_t retryDelay)
    : m_url(std::move(url)), m_retryCount(retryCount), m_retryDelay(retryDelay) {}

CHttpUploadBase::~CHttpUploadBase() = default;

void CHttpUploadBase::Wait() {
  const auto start = platform::ClockNow();
  // Sleeps to absolute deadlines one second apart from a single start, so time lost in one sleep
  // is not added to the next. A delay of 0 returns at once.
  for (std::uint32_t second = 1; second <= m_retryDelay; ++second)
    platform::SleepUntil(start + std::chrono::seconds(second));
}

platform::inet::InternetSession* CHttpUploadBase::OpenSession() {
  auto& shared = Shared();
  std::lock_guard lock(shared.mutex);
  // A failed open leaves the pointer null, so the next call tries again. Options set after a
  // successful open do not reach that session.
  if (!shared.session) shared.session = platform::inet::InternetSession::Open(kAgent, shared.options);
  return shared.session.get();
}

void CHttpUploadBase::SetSessionOptions(platform::inet::SessionOptions options) {
  auto& shared = Shared();
  std::lock_guard lock(shared.mutex);
  shared.options = options;
}

std::uint32_t CHttpUploadBase::LastInternetError() { return g_lastInternetError.load(); }

void CHttpUploadBase::SetLastInternetError(std::uint32_t code) { g_lastInternetError.store(code); }

void CHttpUploadBase::RecordLastError() { SetLastInternetError(platform::inet::GetLastError()); }

bool CHttpUploadBase::ParseUrl() {
  if (m_url.empty()) return false;
  const auto parts = platform::inet::ParseUrl(m_url);
  if (!parts) return false;
  m_serviceType = static_cast<std::uint32_t>(parts->serviceType);
  m_server = parts->server;
  m_object = parts->object;
  m_port = parts->port;
  return true;
}

void CHttpUploadBase::ReadReply(platform::inet::HttpRequest& request) {
  m_statusCode = request.StatusCode();
  char buffer[kReplyBytes];
  const std::size_t got = request.Read(buffer, sizeof buffer);
  // strnlen looks only at the GOT bytes read and stops at the first NUL among them, so a reply is
  // cut at its first NUL byte.
  m_response.assign(buffer, ::strnlen(buffer, got));
}

CHttpUploadBase::Attempt CHttpUploadBase::RunRetried(const std::function<void(unsigned)>& beforeAttempt,
                                                     const std::function<Attempt(unsigned)>& attempt) {
  Attempt outcome = Attempt::Failed;
  for (unsigned a = 0;; ++a) {
    if (beforeAttempt) beforeAttempt(a);
    outcome = attempt(a);
    // With m_retryCount 3, attempts 0 to 3 run, four in all, and Wait follows only the first three
    // failures.
    if (outcome != Attempt::Failed || a >= m_retryCount) return outcome;
    Wait();
  }
}

// The boundary is sixteen dashes followed by the tick count in hex: a tick count of 0x1A2B gives
// the suffix 1A2B.
std::string CHttpUploadBase::MakeBoundary() { return Printf("----------------%X", platform::GetTickCount()); }

std::string CHttpUploadBase::ContentTypeHeader(const std::string& boundary) {
  return Printf("Content-Type: multipart/form-data; boundary=%s\r\n", boundary.c_str());
}

std::string CHttpUploadBase::PartHeader(const std::string& boundary, const std::string& descriptor) {
  return "--" + boundary + "\r\n" + "Content-Disposition: file; filename=\"" + descriptor + "\"\r\n" +
         "Content-Type: application/octet-stream\r\n" + "Content-Transfer-Encoding: binary\r\n\r\n";
}

// The closing delimiter starts with CRLF, so the data's last byte is followed by a line break
// before the delimiter.
std::string CHttpUploadBase::PartTrailer(const std::string& boundary) { return "\r\n--" + boundary + "--\r\n"; }

std::string CHttpUploadBase::MakeBody(const std::string& boundary, const std::string& descriptor,
                                      std::string_view data) {
  std::string body = PartHeader(boundary, descriptor);
  body.append(data);
  body += PartTrailer(boundary);
  return body;
}

std::string CHttpUploadBase::EscapeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    out += c;
    // Doubling lets a reader tell a name's own ";" from the descriptor's separators: "a;b" becomes
    // "a;;b".
    if (c == ';') out += ';';
  }
  return out;
}
