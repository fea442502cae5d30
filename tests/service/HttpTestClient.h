#pragma once
// Small clients for the service tests: HTTP requests made with libcurl exactly as a test shapes
// them (protocol version, headers, raw body), an upload-sink request built by hand, and raw bytes
// over a socket for requests no HTTP client would send.

#include <cstdint>
#include <string>
#include <vector>

namespace servicetest {

struct HttpReply {
  int curlCode{0};  // 0: the transfer completed
  long status{0};
  std::string body;
};

struct HttpRequest {
  std::string method{"GET"};
  std::string url;
  std::vector<std::string> headers;  // "Name: value"; "Name:" removes one curl would add
  std::string body;
  bool http10{false};
  bool pathAsIs{false};
  std::string userPassword;  // "user:password" for basic authentication
};

HttpReply perform(const HttpRequest& request);

// Body of one upload-sink request: the part with `descriptor` and `data`.
std::string sinkBody(const std::string& boundary, const std::string& descriptor,
                     const std::string& data);
// POST of that body to the sink at `url` as the tester's program sends it.
HttpReply postToSink(const std::string& url, const std::string& descriptor, const std::string& data,
                     const std::string& boundary = "----------------5EED");

// Sends raw bytes to 127.0.0.1:port and returns one answer (or what came before the connection
// closed). With `halfClose` the sending side is shut after the bytes.
std::string sendRaw(std::uint16_t port, const std::string& bytes, bool halfClose = false);

}  // namespace servicetest
