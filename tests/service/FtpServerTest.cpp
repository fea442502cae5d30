// The FTP server tool: uploads land in the account's home, and its faults break uploads off and
// refuse SIZE the way the FTP upload with resume must survive.

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <fstream>
#include <random>

#include "tests/support/LocalServices.h"

using testsupport::LocalServices;

namespace {

struct Upload {
  const std::string* data;
  std::size_t position;
};

std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const auto n = std::min(size * count, upload->data->size() - upload->position);
  std::copy_n(upload->data->data() + upload->position, n, buffer);
  upload->position += n;
  return n;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

struct Transfer {
  CURLcode code;
  long remoteSize;
};

std::size_t parseSize(char* data, std::size_t size, std::size_t count, void* user) {
  std::string line(data, size * count);
  if (line.rfind("Content-Length: ", 0) == 0) *static_cast<long*>(user) = std::stol(line.substr(16));
  return size * count;
}

// One libcurl transfer to the FTP server: an upload of `data` from `offset` (appending when it
// is not 0), or with `sizeOnly` a SIZE query of the remote file.
Transfer ftp(const LocalServices& services, const std::string& path, const std::string& data,
             std::size_t offset, bool sizeOnly = false) {
  CURL* curl = curl_easy_init();
  const auto url = "ftp://uploader:k71mvtqe5@" + services.ftpHost() + path;
  Upload upload{&data, offset};
  long remoteSize = -1;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, parseSize);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &remoteSize);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  if (sizeOnly) {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADER, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_APPEND, offset ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  }
  const auto code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return {code, remoteSize};
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string randomBytes(std::size_t size) {
  std::mt19937 generator(7);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(generator() & 0xff);
  return bytes;
}

TEST(BrindleFtpServer, BrokenOffUploadIsResumedFromTheSizeTheServerHolds) {
  LocalServices::Options options;
  options.ftpDropAfter = 100000;
  options.ftpDropUploads = 1;
  LocalServices services(options);
  const auto movie = randomBytes(300000);

  EXPECT_NE(ftp(services, "/RawFiles/20417.fbr", movie, 0).code, CURLE_OK);
  const auto size = ftp(services, "/RawFiles/20417.fbr", movie, 0, true);
  ASSERT_EQ(size.code, CURLE_OK);
  EXPECT_EQ(size.remoteSize, 100000);
  EXPECT_EQ(ftp(services, "/RawFiles/20417.fbr", movie, 100000).code, CURLE_OK);
  EXPECT_EQ(fileText(services.ftpRoot() / "RawFiles" / "20417.fbr"), movie);
}

TEST(BrindleFtpServer, RefusesSizeWhenToldTo) {
  LocalServices::Options options;
  options.ftpRefuseSize = true;
  LocalServices services(options);
  ASSERT_EQ(ftp(services, "/RawFiles/a.log", "log", 0).code, CURLE_OK);
  EXPECT_NE(ftp(services, "/RawFiles/a.log", "", 0, true).code, CURLE_OK);
}

TEST(BrindleFtpServer, RefusesAWrongPassword) {
  LocalServices::Options options;
  options.ftpPassword = "other";
  LocalServices services(options);
  EXPECT_EQ(ftp(services, "/RawFiles/a.log", "log", 0).code, CURLE_LOGIN_DENIED);
}

}  // namespace
