#pragma once
// Sends one message of a numbered type (1001, 2001 or 2002) to the service's real-time logging
// page, as an HTTP/1.0 POST of the message's text to "<page>?type=<code>". Every failure throws
// CHttpLoggerException with its message; after a successful Log, m_statusCode and m_response hold
// the page's answer. Opening the request, sending and the statuses 404, 408, 500, 502 and 503 are
// retried 3 times with 5-second pauses. Threading: the calling thread, which Log blocks.

#include <string>

#include "net/CHttpUploadBase.h"

class CHttpLogger : public CHttpUploadBase {
public:
  static constexpr std::uint32_t kRetryCount = 3;
  static constexpr std::uint32_t kRetryDelay = 5;

  // Throws CHttpLoggerException for an empty URL or one that does not parse.
  explicit CHttpLogger(const std::string& url);
  ~CHttpLogger() override;

  void Log(int nTypeCode, std::string message, bool usePost = true);
};
