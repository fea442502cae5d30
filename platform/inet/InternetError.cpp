/*
 * Keeps each thread's last error and maps libcurl result codes to the port's codes.
 */
#include "platform/inet/InternetError.h"

#include <curl/curl.h>

namespace platform::inet {
namespace {

// Being thread_local, each thread sees only the codes it set itself; 0 until it sets one.
thread_local std::uint32_t t_lastError = 0;

}  // namespace

std::uint32_t GetLastError() { return t_lastError; }

void SetLastError(std::uint32_t code) { t_lastError = code; }

// Unlisted codes fall to kErrorInternal; a truncated answer (CURLE_PARTIAL_FILE) counts as a
// broken connection.
std::uint32_t ErrorFromCurl(int curlCode) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK: return 0;
    case CURLE_OPERATION_TIMEDOUT: return kErrorTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kErrorNameNotResolved;
    case CURLE_COULDNT_CONNECT: return kErrorCannotConnect;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return kErrorConnectionAborted;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: return kErrorInvalidServerResponse;
    default: return kErrorInternal;
  }
}

}  // namespace platform::inet
