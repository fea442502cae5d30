#include "service/UploadStore.h"

#include <fstream>
#include <system_error>

#include "service/SinkRequest.h"

namespace brindle {

UploadStore::UploadStore(std::filesystem::path folder) : m_folder(std::move(folder)) {
  std::filesystem::create_directories(m_folder);
}

std::filesystem::path UploadStore::pathOf(const std::string& name) const {
  std::string reason;
  if (!isSafeStoreName(name, reason)) return {};
  return m_folder / name;
}

bool UploadStore::writeChunk(const std::string& name, std::uint64_t first, std::uint64_t total,
                             std::string_view data, std::string& error) {
  const auto path = pathOf(name);
  if (path.empty()) {
    error = "unsafe name";
    return false;
  }
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  auto mode = std::ios::binary | std::ios::out;
  if (first == 0 || !exists) mode |= std::ios::trunc;
  else mode |= std::ios::in;
  std::fstream file(path, mode);
  if (!file) {
    error = "cannot open " + path.string();
    return false;
  }
  file.seekp(static_cast<std::streamoff>(first));
  file.write(data.data(), static_cast<std::streamsize>(data.size()));
  file.close();
  if (!file) {
    error = "cannot write " + path.string();
    return false;
  }
  if (first + data.size() == total) {
    std::filesystem::resize_file(path, total, ec);
    if (ec) {
      error = "cannot cut " + path.string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

bool UploadStore::adoptWhole(const std::string& name, const std::filesystem::path& file, std::string& error) {
  const auto path = pathOf(name);
  if (path.empty()) {
    error = "unsafe name";
    return false;
  }
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  std::filesystem::rename(file, path, ec);
  if (ec) {
    error = "cannot rename " + file.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool UploadStore::writeWhole(const std::string& name, std::string_view data, std::string& error) {
  const auto path = pathOf(name);
  if (path.empty()) {
    error = "unsafe name";
    return false;
  }
  std::lock_guard lock(m_mutex);
  auto temporary = path;
  temporary += ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    file.close();
    if (!file) {
      error = "cannot write " + temporary.string();
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = "cannot rename " + temporary.string() + ": " + ec.message();
    return false;
  }
  return true;
}

std::uint64_t UploadStore::heldSize(const std::string& name) const {
  const auto path = pathOf(name);
  if (path.empty()) return 0;
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

bool UploadStore::remove(const std::string& name, std::string& error) {
  const auto path = pathOf(name);
  if (path.empty()) {
    error = "unsafe name";
    return false;
  }
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (ec) {
    error = "cannot remove " + path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace brindle
