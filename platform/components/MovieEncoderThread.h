#pragma once
// The recorder's encoder: a thread of its own that encodes the pictures a recording thread hands
// it and writes them, with the sound and the pause markers, to the movie in the order they were
// given. The recording thread then only grabs the screen, so a picture that is slow to compress
// (a new page fills the screen) no longer makes it miss the next frames.
//
// Pictures wait in a queue bounded by bytes (at least two pictures always fit); a picture offered
// to a full queue is refused, and the recording thread writes a repeat in its place. While more
// than kFastAfter pictures wait, frames are compressed with the fast effort, so the encoder
// catches up; otherwise with the strong one. A write error (a full disk) stops the writing: what
// comes after it is dropped, Failed() says so, and the failure callback is called once (on the
// encoder thread, holding no lock of this class), so that a waiting recorder can stop at once.
//
// Threading: one producer thread calls the Put* members and Finish; the writer belongs to the
// encoder thread from construction until Finish returns.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/components/FbrWriter.h"
#include "platform/movie/FrameEncoder.h"

namespace platform {

class MovieEncoderThread {
public:
  static constexpr std::size_t kDefaultMaxBytes = 160u << 20;  // 19 pictures of 1920x1080
  static constexpr std::size_t kFastAfter = 6;

  explicit MovieEncoderThread(FbrWriter& writer, std::function<void()> onFailure = {},
                              std::size_t maxBytes = kDefaultMaxBytes);
  ~MovieEncoderThread();
  MovieEncoderThread(const MovieEncoderThread&) = delete;
  MovieEncoderThread& operator=(const MovieEncoderThread&) = delete;

  // PICTURE (copied) as the frame at TIME_MS, a key frame when KEY; false when the queue is full.
  bool PutPicture(std::uint32_t timeMs, const Picture& picture, bool key);
  // A frame at TIME_MS repeating the picture before it (encoded again as a key frame when KEY).
  // Nothing is written while no picture came before.
  void PutRepeat(std::uint32_t timeMs, bool key);
  void PutSound(std::uint32_t timeMs, std::vector<std::int16_t> samples);
  void PutMarker(const char (&tag)[5], std::uint32_t timeMs);
  // True once the writer met a write error.
  bool Failed() const;
  // Writes what is queued and ends the thread. Afterwards the writer is the caller's again.
  void Finish();
  // Frames compressed with the fast effort because pictures were waiting (complete after Finish).
  std::uint32_t FastFrames() const;

private:
  struct Item {
    enum class Kind { kPicture, kRepeat, kSound, kMarker } kind{Kind::kRepeat};
    std::uint32_t timeMs{0};
    bool key{false};
    Picture picture;
    std::vector<std::int16_t> samples;
    char tag[5]{};
  };

  void Put(Item item);
  void Run();
  void Write(Item& item, bool behind);

  FbrWriter& m_writer;
  std::function<void()> m_onFailure;
  FrameEncoder m_encoder;       // the encoder thread's
  const std::size_t m_maxBytes;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Item> m_queue;
  std::size_t m_queuedBytes{0};
  std::size_t m_queuedPictures{0};
  std::vector<Picture> m_spare;  // pictures already written, kept to be filled again
  bool m_finishing{false};
  bool m_failed{false};
  std::uint32_t m_fastFrames{0};
  std::thread m_thread;          // last: started once the rest is ready
};

}  // namespace platform
