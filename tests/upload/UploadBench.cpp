// upload_bench: uploads movies of 25, 50 and 100 MiB with the movie worker (COrvellDlg::UploadProc,
// chunked HTTP first, the default chunk size) to a local brindle-service, and reports the time of
// each upload and the process's peak resident memory after it. The peak should stay flat as the
// movie grows: the worker holds one chunk at a time.
//
//   build/<preset>/tests/upload/upload_bench [MiB ...]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "tests/support/LocalServices.h"
#include "ui/COrvellDlg.h"
#include "ui/UploadJob.h"

namespace {

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void WriteMovie(const std::filesystem::path& path, std::size_t mib) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  for (std::size_t i = 0; i < mib; ++i) {
    for (std::size_t j = 0; j < block.size(); ++j) block[j] = static_cast<char>((i * 131 + j * 7) & 0xFF);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::atoi(argv[i])));
  if (sizes.empty()) sizes = {25, 50, 100};

  testsupport::LocalServices::Options options;
  options.startFtp = false;
  testsupport::LocalServices services(options);
  const std::filesystem::path data = services.root() / "data";
  std::filesystem::create_directories(data);

  std::printf("%10s %12s %14s %16s\n", "movie MiB", "upload s", "MiB/s", "peak RSS MiB");
  for (std::size_t mib : sizes) {
    const std::string job = "bench" + std::to_string(mib);
    WriteMovie(data / (job + ".fbr"), mib);
    UploadJob upload;
    upload.jobNumber = job;
    upload.dataFolder = data.string();
    upload.uploadSinkUrl = services.httpUrl("/uploadsink/UploadSink.aspx");
    upload.retryCount = 0;
    const auto start = std::chrono::steady_clock::now();
    COrvellDlg::UploadProc(upload, std::stop_token{});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool arrived = std::filesystem::file_size(services.sinkFile(job + ".fbr")) == mib << 20;
    std::printf("%10zu %12.2f %14.1f %16.1f%s\n", mib, seconds, static_cast<double>(mib) / seconds,
                static_cast<double>(PeakResidentKiB()) / 1024.0, arrived ? "" : "  (did not arrive whole)");
    std::filesystem::remove(data / (job + ".fbr"));
  }
  return 0;
}
