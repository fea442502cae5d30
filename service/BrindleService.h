#pragma once
// brindle-service: the Brindle testing service as one local HTTP server, serving the paths of all
// its hosts (web host, video server, job-check server) at once.
//
// It answers the pages the tester's program fetches, takes uploads (the chunked upload-sink
// protocol, checked byte for byte, and HTTP PUT), keeps what it receives under the root folder,
// records every request in ROOT/requests.jsonl and can be told to fail in chosen ways
// (FaultInjector). service/README.md lists the endpoints.
//
// Use: construct with the options (throws std::invalid_argument for a bad jobs or faults file),
// bind(), then run() on one thread until stop() is called from another (stop() is safe from any
// thread, also before run()). Requests are served by a pool of worker threads.

#include <cstdint>
#include <memory>

#include "service/ServiceOptions.h"

namespace brindle {

class BrindleService {
public:
  explicit BrindleService(ServiceOptions options);
  ~BrindleService();
  BrindleService(const BrindleService&) = delete;
  BrindleService& operator=(const BrindleService&) = delete;

  // Binds the listening socket; returns the port. Throws std::runtime_error when it cannot.
  std::uint16_t bind();
  // Serves until stop(); returns false when listening failed.
  bool run();
  void stop();

private:
  class Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace brindle
