// Transfer benchmark: reports, never fails. In one run it uploads a 256 MiB file (size from the
// first argument, in MiB; the second argument is the number of rounds, 3) to the local service
//   - through CHttpUploader with the default chunk size, and with `curl -T` (HTTP PUT);
//   - through the request controller's FTP upload, and with `curl -T ftp://...`;
// and copies it over a bare loopback TCP connection with socat (to /dev/null) as the yardstick.
// The chunked upload and the socat copy take turns for the given rounds, so that both meet the
// same load of a shared machine; the ratio is that of their median rates.
// It prints the rates, their ratios, the peak resident memory of this process over its baseline
// during the chunked upload (it must stay a few chunks, whatever the file's size), and the peak
// resident memory of brindle-service after the chunked upload and after the PUT (both must stay
// flat: the service writes bodies to disk as they come).

#include <curl/curl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "LocalServices.h"
#include "net/CHttpUploader.h"
#include "net/HTTPRequestController.h"

namespace {

using Clock = std::chrono::steady_clock;

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double TimeCommand(const std::string& command);

// The peak resident memory of process PID in KiB (VmHWM), or -1.
long ProcessPeakKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// A free TCP port of 127.0.0.1 (free when asked; the caller takes it at once).
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

// Seconds of a bare loopback copy of FILE: socat sends it to a socat that writes it to /dev/null.
double SocatCopySeconds(const std::filesystem::path& file) {
  const int port = FreePort();
  const std::string listen = "socat -u TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr OPEN:/dev/null";
  if (std::system((listen + " & echo $! > /dev/null").c_str()) != 0) return -1;
  // The sender retries until the listener is up.
  return TimeCommand("for i in $(seq 100); do socat -u OPEN:'" + file.string() + "' TCP:127.0.0.1:" +
                     std::to_string(port) + " 2>/dev/null && exit 0; sleep 0.05; done; exit 1");
}

double Rate(std::uint64_t bytes, double seconds) { return seconds > 0 ? bytes / seconds / (1024.0 * 1024.0) : 0; }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs a shell command and returns the seconds it took, or a negative value when it failed.
double TimeCommand(const std::string& command) {
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = Seconds(start);
  return status == 0 ? seconds : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  const std::uint64_t size = mib * 1024 * 1024;
  const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
  const auto folder = std::filesystem::temp_directory_path() / ("orvell-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto file = folder / "bench.fbr";
  {
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::uint32_t x = 2463534242u;
    for (std::uint64_t written = 0; written < size; written += block.size()) {
      for (auto& c : block) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
      }
      out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - written)));
    }
  }

  testsupport::LocalServices::Options options;
  options.serviceArguments = {"--max-body", std::to_string(size + (1 << 20))};
  testsupport::LocalServices services(options);
  std::printf("file: %llu MiB\n", static_cast<unsigned long long>(mib));

  // Chunked upload through the program's own uploader, taking turns with the socat copy.
  const long baseline = PeakRssKiB();
  std::vector<double> chunkedRates, socatRates;
  unsigned code = 0;
  for (int round = 1; round <= rounds && code == 0; ++round) {
    CHttpUploader uploader(services.httpUrl("/uploadsink/UploadSink.aspx"), 0, 0, {}, CHttpUploader::kDefaultChunkSize);
    const auto start = Clock::now();
    code = uploader.Upload(file.string(), 0);
    const double uploaderSeconds = Seconds(start);
    if (code != 0) {
      std::printf("chunked upload failed: status %u, reply \"%s\", last error %u\n", uploader.m_statusCode,
                  uploader.m_response.substr(0, 200).c_str(), CHttpUploadBase::LastInternetError());
      break;
    }
    const double socatSeconds = SocatCopySeconds(file);
    chunkedRates.push_back(Rate(size, uploaderSeconds));
    if (socatSeconds > 0) socatRates.push_back(Rate(size, socatSeconds));
    std::printf("round %d: chunked upload %.2f s, %.1f MiB/s; socat %.2f s, %.1f MiB/s; ratio %.2f\n", round,
                uploaderSeconds, Rate(size, uploaderSeconds), socatSeconds, Rate(size, socatSeconds),
                socatSeconds > 0 ? socatSeconds / uploaderSeconds : 0.0);
  }
  const long peak = PeakRssKiB();
  const long servicePeakChunked = ProcessPeakKiB(services.servicePid());

  const std::string put = "curl -s -o /dev/null -T '" + file.string() + "' -u uploader:k71mvtqe5 '" +
                          services.httpUrl("/Uploads/bench-curl.fbr") + "'";
  const double curlSeconds = TimeCommand(put);
  const long servicePeakPut = ProcessPeakKiB(services.servicePid());

  const double chunkedRate = Median(chunkedRates);
  const double socatRate = Median(socatRates);
  std::printf("chunked upload (CHttpUploader, %u-byte chunks): result %u, median of %zu: %.1f MiB/s\n",
              CHttpUploader::kDefaultChunkSize, code, chunkedRates.size(), chunkedRate);
  if (curlSeconds > 0)
    std::printf("curl -T (HTTP PUT): %.2f s, %.1f MiB/s; uploader/curl rate ratio %.2f\n", curlSeconds,
                Rate(size, curlSeconds), chunkedRate / Rate(size, curlSeconds));
  else
    std::printf("curl -T (HTTP PUT): failed\n");
  if (!socatRates.empty())
    std::printf("socat loopback copy to /dev/null: median of %zu: %.1f MiB/s; chunked upload/socat rate ratio %.2f\n",
                socatRates.size(), socatRate, chunkedRate / socatRate);
  else
    std::printf("socat loopback copy: failed\n");
  std::printf("peak resident memory: baseline %ld KiB, during the chunked upload %ld KiB (+%ld KiB, %.1f chunks)\n",
              baseline, peak, peak - baseline, (peak - baseline) * 1024.0 / CHttpUploader::kDefaultChunkSize);
  std::printf("brindle-service peak resident memory: %ld KiB after the chunked uploads, %ld KiB after the PUT\n",
              servicePeakChunked, servicePeakPut);

  // FTP upload with resume through the request controller.
  curl_global_init(CURL_GLOBAL_ALL);
  double ftpSeconds = 0;
  std::string ftpResult;
  {
    HTTPRequestController hrc;
    hrc.m_curl = curl_easy_init();
    hrc.m_localFolder = folder.string();
    hrc.m_ftp = FtpUploadSettings{"RawFiles", 30, 1, 0};
    hrc.SetURL(services.ftpHost(), std::string("uploader"), std::string("k71mvtqe5"), std::string("bench.fbr"));
    const auto start = Clock::now();
    ftpResult = hrc.Execute();
    ftpSeconds = Seconds(start);
    curl_easy_cleanup(hrc.m_curl);
  }
  curl_global_cleanup();
  const double curlFtpSeconds = TimeCommand("curl -s -T '" + file.string() + "' 'ftp://uploader:k71mvtqe5@" +
                                            services.ftpHost() + "/RawFiles/bench-curl.fbr'");
  std::printf("FTP upload (request controller): %s, %.2f s, %.1f MiB/s\n", ftpResult.empty() ? "ok" : ftpResult.c_str(),
              ftpSeconds, Rate(size, ftpSeconds));
  if (curlFtpSeconds > 0)
    std::printf("curl -T ftp://: %.2f s, %.1f MiB/s; controller/curl rate ratio %.2f\n", curlFtpSeconds,
                Rate(size, curlFtpSeconds), curlFtpSeconds / ftpSeconds);
  else
    std::printf("curl -T ftp://: failed\n");

  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
