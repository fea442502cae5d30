#pragma once
// The files the service receives, kept in one folder: upload-sink chunks placed at their offsets,
// whole files from HTTP PUT. Names must already be safe (isSafeStoreName); the store refuses others.
//
// A chunk that starts at byte 0 begins the file anew; the chunk that ends at the last byte cuts
// the file to its total, so a shorter file uploaded under an old name leaves no stale tail.
// Whole files are written to a temporary name and renamed, so a failed write loses nothing.
// A chunk that arrived in a file of its own (adoptChunk) is taken over the same way: renamed when
// it begins the file, else copied in at its offset; a chunk that is refused never touches it.
// A chunk that continues a file where it ends may instead be written into it as it arrives
// (beginAppend): unless it is committed, the file is cut back to where it ended, so a refused or
// cut-off chunk leaves it as it was; one such chunk per file at a time.
// Threading: all operations are serialised by one lock; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace brindle {

class UploadStore {
public:
  // A chunk being written into the end of a stored file (see beginAppend).
  class Append {
  public:
    ~Append();
    Append(const Append&) = delete;
    Append& operator=(const Append&) = delete;
    int fd() const { return m_fd; }
    std::uint64_t first() const { return m_first; }
    // The chunk was accepted: its bytes stay.
    void commit() { m_committed = true; }

  private:
    friend class UploadStore;
    Append(UploadStore& store, std::string name, int fd, std::uint64_t first);
    UploadStore& m_store;
    std::string m_name;
    int m_fd;
    std::uint64_t m_first;
    bool m_committed{false};
  };

  explicit UploadStore(std::filesystem::path folder);

  // Opens `name` for a chunk that starts at FIRST (> 0) when the file holds exactly FIRST bytes
  // and no other chunk is being written into it; null otherwise.
  std::unique_ptr<Append> beginAppend(const std::string& name, std::uint64_t first);

  // Each returns false with `error` set when the file system refuses.
  // Writes a chunk whose bytes are the whole of FILE (on the store's file system) at offset FIRST
  // of `name`; FILE is gone afterwards when it began the file, else left to the caller.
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
  std::set<std::string> m_appending;  // names with an Append under way
};

}  // namespace brindle
