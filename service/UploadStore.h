#pragma once
// The files the service receives, kept in one folder: upload-sink chunks written at their offsets,
// whole files from HTTP PUT. Names must already be safe (isSafeStoreName); the store refuses others.
//
// A chunk that starts at byte 0 begins the file anew; the chunk that ends at the last byte cuts
// the file to its total, so a shorter file uploaded under an old name leaves no stale tail.
// Whole files are written to a temporary name and renamed, so a failed write loses nothing.
// A chunk that arrived in a file of its own (adoptChunk) is taken over the same way: renamed when
// it begins the file, else copied in at its offset; a chunk that is refused never touches it.
// Threading: all operations are serialised by one lock; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace brindle {

class UploadStore {
public:
  explicit UploadStore(std::filesystem::path folder);

  // Each returns false with `error` set when the file system refuses.
  bool writeChunk(const std::string& name, std::uint64_t first, std::uint64_t total,
                  std::string_view data, std::string& error);
  // The same for a chunk whose bytes are the whole of FILE (on the store's file system); FILE is
  // gone afterwards when it began the file, else left to the caller.
  bool adoptChunk(const std::string& name, std::uint64_t first, std::uint64_t total,
                  const std::filesystem::path& file, std::string& error);
  bool writeWhole(const std::string& name, std::string_view data, std::string& error);
  // Makes FILE (written in this store's folder) the whole file `name`, by renaming it.
  bool adoptWhole(const std::string& name, const std::filesystem::path& file, std::string& error);
  // Bytes held for `name`; 0 when there is no such file.
  std::uint64_t heldSize(const std::string& name) const;
  // Removes `name`; removing a file that is not there succeeds.
  bool remove(const std::string& name, std::string& error);

  const std::filesystem::path& folder() const { return m_folder; }

private:
  std::filesystem::path pathOf(const std::string& name) const;

  std::filesystem::path m_folder;
  mutable std::mutex m_mutex;
};

}  // namespace brindle
