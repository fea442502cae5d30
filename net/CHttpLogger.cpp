/*
 * Sends one log message to a web page. It checks the type code and trims the text, connects
 * through the shared session, and opens a POST or GET request with retries. It then sends the
 * request and reads the reply, again with retries. Each failure records the last Internet error
 * and throws CHttpLoggerException naming the step. Success leaves the page's status and reply in
 * the base class fields.
 */
#include "net/CHttpLogger.h"

#include "net/CHttpLoggerException.h"
#include "platform/base/Text.h"
#include "platform/inet/InternetException.h"

using platform::Printf;

namespace {

// These statuses are retried. Any other status of 300 or more ends the send at once as Final.
bool IsRetryableStatus(std::uint32_t status) {
  return status == 404 || status == 408 || status == 500 || status == 502 || status == 503;
}

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  // Keeps the text from the first to the last non-blank character: "  hi \n" becomes "hi", and an
  // all-blank text becomes empty.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

CHttpLogger::CHttpLogger(const std::string& url) : CHttpUploadBase(url, kRetryCount, kRetryDelay) {
  if (!ParseUrl())
    throw CHttpLoggerException(Printf("Unable to parse URL '%s' in CHttpLogger::ctor().", url.c_str()));
}

CHttpLogger::~CHttpLogger() = default;

void CHttpLogger::Log(int nTypeCode, std::string message, bool usePost) {
  if (nTypeCode != 1001 && nTypeCode != 2001 && nTypeCode != 2002)
    throw CHttpLoggerException(Printf("Invalid nTypeCode '%d'", nTypeCode));
  message = Trim(message);
  if (message.empty()) throw CHttpLoggerException("Message is empty.");

  auto* session = OpenSession();
  if (!session) throw CHttpLoggerException("Unable to create internet session in CHttpLogger::Log().");

  auto connection = session->Connect(m_server, m_port, static_cast<platform::inet::ServiceType>(m_serviceType));
  if (!connection) {
    RecordLastError();
    throw CHttpLoggerException(Printf("Unable to connect to server '%s:%d'.", m_server.c_str(), m_port));
  }

  const std::string type = std::to_string(nTypeCode);
  // With POST the message travels as the body. With GET it is placed into the query as it stands,
  // for example "page?type=1001&msg=text".
  const std::string target = usePost ? Printf("%s?type=%s", m_object.c_str(), type.c_str())
                                     : Printf("%s?type=%s&msg=%s", m_object.c_str(), type.c_str(), message.c_str());

  std::unique_ptr<platform::inet::HttpRequest> request;
  RunRetried({}, [&](unsigned) {
    request = connection->OpenRequest(usePost ? "POST" : "GET", target, "HTTP/1.0");
    return request ? Attempt::Done : Attempt::Failed;
  });
  if (!request) {
    connection.reset();
    RecordLastError();
    throw CHttpLoggerException(Printf("Unable to open HTTP connection to '%s'.", m_object.c_str()));
  }

  const std::string body = usePost ? message : std::string{};
  std::uint32_t sendError = 0;
  bool sendFailed = false;
  // sendFailed reflects only the latest attempt. An exception followed by an error status
  // therefore reports the status, not the exception.
  const auto outcome = RunRetried({}, [&](unsigned) {
    try {
      request->Send(body);
    } catch (const platform::inet::InternetException& e) {
      sendFailed = true;
      sendError = e.ErrorCode();
      return Attempt::Failed;
    }
    sendFailed = false;
    ReadReply(*request);
    if (m_statusCode < 300) return Attempt::Done;
    return IsRetryableStatus(m_statusCode) ? Attempt::Failed : Attempt::Final;
  });
  // Final means a status that is not retried. Failed means the attempts ran out, ending in an
  // exception or a retryable status.
  if (outcome == Attempt::Done) return;

  request.reset();
  connection.reset();
  RecordLastError();
  if (sendFailed)
    throw CHttpLoggerException(
        Printf("CInternetException caught sending request to server. The error code is %x", sendError));
  if (outcome == Attempt::Final)
    throw CHttpLoggerException(
        Printf("Server is not accepting the request. The response message is '%s'.", m_response.c_str()));
  // m_retryCount + 1 is the number of attempts RunRetried made: 4 with kRetryCount of 3.
  throw CHttpLoggerException(Printf("Server is not accepting the request after %d attempts. The response message is '%s'.",
                                        static_cast<int>(m_retryCount + 1), m_response.c_str()));
}
