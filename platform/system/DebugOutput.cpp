/*
 * Sends developer trace text to standard error, an appended file or nowhere, through one lazily
 * built channel whose mutex serialises switching and writing. The channel starts on /dev/null and
 * follows ORVELL_DEBUG_OUTPUT on first use. OutputDebugString masks secrets and flushes each write
 * while output is enabled.
 */
#include "platform/system/DebugOutput.h"

#include "platform/system/SecretMask.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct DebugChannel {
  std::mutex mutex;
  bool enabled{false};
  std::FILE* stream{nullptr};  // stderr, m_file or m_null
  FilePtr file;
  FilePtr null;
  // Streams once handed out stay open until the process ends, so a library holding one never
  // writes to a closed file.
  std::vector<FilePtr> retired;

  DebugChannel() {
    null.reset(std::fopen("/dev/null", "w"));
    stream = null.get();
    if (const char* target = std::getenv("ORVELL_DEBUG_OUTPUT")) Switch(target);
  }

  bool Switch(const std::string& target) {
    if (file) retired.push_back(std::move(file));
    enabled = false;
    // Falls back to stderr when /dev/null could not be opened, so the handed-out stream is never
    // null even while output is off.
    stream = null.get() ? null.get() : stderr;
    if (target.empty()) return true;
    if (target == "stderr") {
      enabled = true;
      stream = stderr;
      return true;
    }
    file.reset(std::fopen(target.c_str(), "a"));
    // A failed open leaves the output off, as set just above.
    if (!file) return false;
    enabled = true;
    stream = file.get();
    return true;
  }
};

DebugChannel& Channel() {
  static DebugChannel channel;
  return channel;
}

}  // namespace

void OutputDebugString(std::string_view text) {
  auto& channel = Channel();
  std::lock_guard lock(channel.mutex);
  if (!channel.enabled) return;
  // Masking happens under the lock, so each write is one whole masked text.
  const std::string masked = MaskSecrets(text);
  std::fwrite(masked.data(), 1, masked.size(), channel.stream);
  std::fflush(channel.stream);
}

std::FILE* DebugOutputStream() {
  auto& channel = Channel();
  std::lock_guard lock(channel.mutex);
  return channel.stream;
}

bool DebugOutputEnabled() {
  auto& channel = Channel();
  std::lock_guard lock(channel.mutex);
  return channel.enabled;
}

bool SetDebugOutput(const std::string& target) {
  auto& channel = Channel();
  std::lock_guard lock(channel.mutex);
  return channel.Switch(target);
}

}  // namespace platform
