#pragma once
// What the chunked uploader and the HTTP logger share: the parsed URL, the retry settings, the
// last reply, the wait between attempts, and the process-wide Internet session with the last
// Internet error.
//
// A network step is tried at most m_retryCount + 1 times, with Wait() between failed attempts.
// Threading: an object belongs to the thread that uses it; the session is created once, under a
// lock, and shared by all threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/inet/HttpConnection.h"
#include "platform/inet/HttpRequest.h"
#include "platform/inet/InternetSession.h"

class CHttpUploadBase {
public:
  static constexpr const char* kAgent = "Brindle CHttpUploadBase";
  static constexpr std::size_t kReplyBytes = 4096;

  // Pauses m_retryDelay seconds, one second at a time, on the process clock.
  virtual void Wait();
  virtual ~CHttpUploadBase();
  CHttpUploadBase(const CHttpUploadBase&) = delete;
  CHttpUploadBase& operator=(const CHttpUploadBase&) = delete;

  // The process-wide session, opened on first use; null when it cannot be opened (the next use
  // tries again).
  static platform::inet::InternetSession* OpenSession();
  // The system's error code recorded when a step finally failed.
  static std::uint32_t LastInternetError();
  static void SetLastInternetError(std::uint32_t code);
  // The limits of the session's connections; takes effect for a session opened afterwards
  // (tools and tests set it before the first transfer).
  static void SetSessionOptions(platform::inet::SessionOptions options);

  std::string m_url;
  std::uint32_t m_statusCode{0};
  std::string m_response;
  std::uint32_t m_serviceType{0};
  std::string m_server;
  std::string m_object;
  std::uint16_t m_port{0};
  std::uint32_t m_retryCount{0};
  std::uint32_t m_retryDelay{0};

protected:
  CHttpUploadBase(std::string url, std::uint32_t retryCount, std::uint32_t retryDelay);

  // Takes m_url apart into server, object, port and service type; false when it does not parse.
  bool ParseUrl();
  // Reads the status and one block of up to 4096 bytes of the reply, cut at its first NUL byte,
  // into m_statusCode and m_response.
  void ReadReply(platform::inet::HttpRequest& request);
  // Records the system's last error as the last Internet error.
  static void RecordLastError();

  // The outcome of one attempt of a retried step.
  enum class Attempt { Done, Failed, Final };
  // Runs ATTEMPT for a = 0 .. m_retryCount until it is Done or Final, calling BEFORE_ATTEMPT(a)
  // first and Wait() after every Failed attempt but the last. Returns the last outcome.
  Attempt RunRetried(const std::function<void(unsigned)>& beforeAttempt,
                     const std::function<Attempt(unsigned)>& attempt);

  // The multipart form body that carries DESCRIPTOR and DATA, and its Content-Type header.
  static std::string MakeBoundary();
  static std::string ContentTypeHeader(const std::string& boundary);
  static std::string MakeBody(const std::string& boundary, const std::string& descriptor, std::string_view data);
  // The part before the data and the closing line after it.
  static std::string PartHeader(const std::string& boundary, const std::string& descriptor);
  static std::string PartTrailer(const std::string& boundary);
  // A name as a descriptor carries it: every ";" doubled.
  static std::string EscapeName(const std::string& name);
};
