/*
 * Turns command-line arguments into ServiceOptions, checking each number against its range, and
 * holds the usage text. Arguments are read left to right, and a repeated option replaces the
 * earlier value. An unknown option or a missing value throws std::invalid_argument.
 */
#include "service/ServiceOptions.h"

#include <charconv>
#include <stdexcept>

namespace brindle {

namespace {

template <typename Number>
Number parseNumber(const std::string& option, const std::string& text, Number min, Number max) {
  Number value{};
  const auto* end = text.data() + text.size();
  // The whole text must be a number: "80x" fails on ptr != end, "" is refused outright, "-1"
  // cannot parse into an unsigned type, and "70000" for a uint16_t reports out of range.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max)
    throw std::invalid_argument(option + ": \"" + text + "\" is not a number from " +
                                std::to_string(min) + " to " + std::to_string(max));
  return value;
}

}  // namespace

ServiceOptions ServiceOptions::parse(const std::vector<std::string>& arguments) {
  ServiceOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const auto& option = arguments[i];
    // Taking a value advances i, so the value is not read as an option on the next pass; an option
    // at the end with no value throws.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw std::invalid_argument(option + " needs a value");
      return arguments[++i];
    };
    // --help only sets the flag, and the remaining arguments are still checked.
    if (option == "--help" || option == "-h") {
      options.help = true;
    } else if (option == "--listen") {
      const auto& text = value();
      // The last colon splits the text, so "::1:8080" gives address "::1" and port 8080. ":8080"
      // is refused for its empty address, and "host:" fails in parseNumber for its empty port.
      const auto colon = text.rfind(':');
      if (colon == std::string::npos || colon == 0)
        throw std::invalid_argument("--listen: expected ADDRESS:PORT, got \"" + text + "\"");
      options.address = text.substr(0, colon);
      options.port = parseNumber<std::uint16_t>("--listen", text.substr(colon + 1), 0, 65535);
    } else if (option == "--root") {
      options.root = value();
    } else if (option == "--jobs") {
      options.jobsFile = value();
    } else if (option == "--faults") {
      options.faultsFile = value();
    } else if (option == "--version") {
      options.version = value();
    } else if (option == "--check-job") {
      options.checkJobAnswer = value();
    } else if (option == "--user") {
      options.uploadUser = value();
    } else if (option == "--password") {
      options.uploadPassword = value();
    } else if (option == "--max-body") {
      // The body limit runs from 1 byte to 2^40 bytes.
      options.maxBody = parseNumber<std::size_t>("--max-body", value(), 1, std::size_t{1} << 40);
    } else if (option == "--site-advance") {
      // The advance period runs from 0 to 3600 seconds.
      options.siteAdvanceSeconds = parseNumber<int>("--site-advance", value(), 0, 3600);
    } else if (option == "--verbose") {
      options.verbose = true;
    } else {
      throw std::invalid_argument("unknown option \"" + option + "\" (see --help)");
    }
  }
  return options;
}

std::string ServiceOptions::usage() {
  return R"(Usage: brindle-service [OPTIONS]
The local Brindle testing service: web host pages, job documents, notifications, the upload sink
with its chunked protocol, the real-time logging page, the job-check scripts and an HTTP PUT target.

  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:0; port 0 picks a free port).
                         Prints "brindle-service listening on ADDRESS:PORT" once listening.
  --root DIR             where uploads, messages and records go (default ./brindle-root)
  --jobs FILE            JSON from tester e-mail address to job (default: one job for anyone)
  --version TEXT         answer of the version page (default 1,8,0,206)
  --check-job TEXT       answer of /cgi-bin/check_job.cgi (default success)
  --user NAME            account for HTTP PUT to /Uploads (default uploader)
  --password TEXT        its password (default k71mvtqe5)
  --max-body BYTES       largest request body accepted (default 268435456)
  --faults FILE          faults to inject, JSON (see service/README.md)
  --site-advance SECONDS every page of the test site (/testsite/) moves on to the next after
                         this many seconds (default 0: pages stay)
  --verbose              one line per request on standard error
  --help                 this text

Stops cleanly on SIGTERM or SIGINT.
)";
}

}  // namespace brindle
