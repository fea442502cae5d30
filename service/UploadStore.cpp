/*
 * Keeps uploaded files in one folder, each under a name that passes isSafeStoreName. pathOf yields
 * an empty path for any other name, and each method refuses that. A chunk is stored either in
 * place, through an Append from beginAppend, or as a received file taken over by adoptChunk or
 * adoptWhole. writeWhole goes through a ".part" file and a rename. One mutex serialises these file
 * operations, and m_appending lets only one Append be open per name.
 */
#include "service/UploadStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "service/SinkRequest.h"

namespace brindle {

// The throwing overload of create_directories is used, so an unusable folder fails construction.
UploadStore::UploadStore(std::filesystem::path folder) : m_folder(std::move(folder)) {
  std::filesystem::create_directories(m_folder);
}

std::filesystem::path UploadStore::pathOf(const std::string& name) const {
  std::string reason;
  if (!isSafeStoreName(name, reason)) return {};
  return m_folder / name;
}

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  // Owns the descriptor, so every early return in adoptChunk closes both files.
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

// Copies SIZE bytes of IN from its start to OUT at OFFSET: in the kernel where the file system
// can, else through a buffer. False with errno set on failure.
bool copyAt(int in, int out, std::uint64_t offset, std::uint64_t size) {
  // IN is read from its start while OUT is written from OFFSET; copy_file_range advances both
  // offsets itself.
  off_t inOffset = 0;
  auto outOffset = static_cast<off_t>(offset);
  while (static_cast<std::uint64_t>(inOffset) < size) {
    const auto left = static_cast<std::size_t>(size - static_cast<std::uint64_t>(inOffset));
    const ssize_t copied = ::copy_file_range(in, &inOffset, out, &outOffset, left, 0);
    if (copied > 0) continue;
    if (copied == 0) {
      errno = EIO;  // the file is shorter than it was
      return false;
    }
    if (errno == EINTR) continue;
    // Only errors that mean the kernel cannot copy between these files fall back to the buffer;
    // any other error returns with errno as set.
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    std::vector<char> buffer(256 * 1024);
    while (static_cast<std::uint64_t>(inOffset) < size) {
      // Reading resumes at inOffset, so bytes already copied by copy_file_range are not copied
      // twice.
      const ssize_t got = ::pread(in, buffer.data(), std::min<std::uint64_t>(buffer.size(), size - inOffset), inOffset);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) errno = EIO;
        return false;
      }
      for (ssize_t done = 0; done < got;) {
        const ssize_t put = ::pwrite(out, buffer.data() + done, static_cast<std::size_t>(got - done), outOffset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += put;
        outOffset += put;
      }
      inOffset += got;
    }
  }
  return true;
}

}  // namespace

UploadStore::Append::Append(UploadStore& store, std::string name, int fd, std::uint64_t first)
    : m_store(store), m_name(std::move(name)), m_fd(fd), m_first(first) {}

// The lock covers the truncation and the erase, so a beginAppend for the same name cannot start in
// between.
UploadStore::Append::~Append() {
  std::lock_guard lock(m_store.m_mutex);
  if (!m_committed) {
    // What a refused or cut-off chunk wrote goes again: the file ends where it ended before. If
    // even that fails, the next size query shows what is there.
    const int cut = ::ftruncate(m_fd, static_cast<off_t>(m_first));
    static_cast<void>(cut);
  }
  ::close(m_fd);
  m_store.m_appending.erase(m_name);
}

// An append only continues an existing file whose size is exactly `first`. A file holding 1000
// bytes takes a chunk from 1000 on, but not from 500. Every refusal returns nullptr without a
// reason.
std::unique_ptr<UploadStore::Append> UploadStore::beginAppend(const std::string& name, std::uint64_t first) {
  const auto path = pathOf(name);
  if (path.empty() || first == 0) return nullptr;
  std::lock_guard lock(m_mutex);
  // A second append to a name that already has one open is refused.
  if (m_appending.count(name)) return nullptr;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || static_cast<std::uint64_t>(status.st_size) != first) {
    ::close(fd);
    return nullptr;
  }
  m_appending.insert(name);
  return std::unique_ptr<Append>(new Append(*this, name, fd, first));
}

// For a non-zero first, the received file's bytes are copied into the stored file at `first`,
// creating it if absent. Only a chunk that reaches the total cuts the file there, dropping any
// bytes beyond it: first 1000 plus 500 bytes with total 1500 cuts at 1500.
bool UploadStore::adoptChunk(const std::string& name, std::uint64_t first, std::uint64_t total,
                             const std::filesystem::path& file, std::string& error) {
  // A chunk that begins the file anew becomes the file.
  if (first == 0) return adoptWhole(name, file, error);
  const auto path = pathOf(name);
  if (path.empty()) {
    error = "unsafe name";
    return false;
  }
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  // The received file's own size, not the descriptor's range, sets how many bytes are copied.
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = "cannot read " + file.string() + ": " + ec.message();
    return false;
  }
  const Descriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  const Descriptor out(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (in.fd < 0 || out.fd < 0) {
    error = "cannot open " + (in.fd < 0 ? file : path).string() + ": " + std::strerror(errno);
    return false;
  }
  if (!copyAt(in.fd, out.fd, first, size)) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  if (first + size == total && ::ftruncate(out.fd, static_cast<off_t>(total)) != 0) {
    error = "cannot cut " + path.string() + ": " + std::strerror(errno);
    return false;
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
  // The rename replaces any file already stored under the name.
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
  // "a.bin" is written as "a.bin.part" and then renamed, so the name holds either the old file or
  // the whole new one.
  auto temporary = path;
  temporary += ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    file.close();
    // The stream is closed before it is checked, so a failure to flush counts as well.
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

// Unsafe, missing and unreadable files all report 0, the same as an empty file.
std::uint64_t UploadStore::heldSize(const std::string& name) const {
  const auto path = pathOf(name);
  if (path.empty()) return 0;
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// Removing a name that is not stored succeeds, since std::filesystem::remove reports no error for
// a missing file.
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
