// brindle-service: runs the local Brindle testing service until SIGTERM or SIGINT.

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>

#include "service/BrindleService.h"

int main(int argc, char** argv) {
  brindle::ServiceOptions options;
  try {
    options = brindle::ServiceOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "brindle-service: " << e.what() << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << brindle::ServiceOptions::usage();
    return 0;
  }

  // Block the stop signals before any thread starts, so that only the waiter below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    brindle::BrindleService service(options);
    const auto port = service.bind();
    std::cout << "brindle-service listening on " << options.address << ":" << port << std::endl;

    std::thread waiter([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      service.stop();
    });
    const bool served = service.run();
    // run() also ends when listening fails; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    std::cerr << "brindle-service: stopped\n";
    return served ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "brindle-service: " << e.what() << "\n";
    return 1;
  }
}
