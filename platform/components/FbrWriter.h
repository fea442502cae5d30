#pragma once
// Writes a .fbr movie while it is being recorded (the format is described in
// recording/FBR-FORMAT.md): the header, the settings, then frames (pictures encoded by
// FrameEncoder) and sound as they come, each chunk flushed at once, so the file grows with the
// recording and a killed program loses at most the chunk it was writing. Finish writes the end
// chunk and completes the header; a file that was never finished says so in its header.
//
// Threading: one thread at a time (the recorder serialises its calls).

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class FbrWriter {
public:
  static constexpr char kMagic[8] = {'F', 'B', 'R', 'M', 'O', 'V', 'I', 'E'};
  static constexpr std::uint16_t kVersion = 2;
  static constexpr std::uint16_t kHeaderSize = 32;
  static constexpr std::uint32_t kFlagComplete = 1;

  FbrWriter() = default;
  ~FbrWriter();
  FbrWriter(const FbrWriter&) = delete;
  FbrWriter& operator=(const FbrWriter&) = delete;

  // Creates (truncates) PATH and writes the header and the settings chunk (one "key=value" line
  // each); false with WHY when the file cannot be written.
  bool Open(const std::string& path, const std::string& settings, std::string* why = nullptr);
  bool IsOpen() const { return m_file.is_open(); }

  // One frame: FRAME is a picture as FrameEncoder encodes it.
  void WriteFrame(std::uint32_t timeMs, std::string_view frame);
  void WriteSound(std::uint32_t timeMs, std::span<const std::int16_t> samples);
  // A pause ("PAUS") or resume ("RESU") marker.
  void WriteMarker(const char (&tag)[5], std::uint32_t timeMs);
  // Writes the end chunk, completes the header and closes the file; false when writing failed.
  bool Finish(std::uint32_t durationMs);

  // After a write error the file is closed as it stands: its header says it was never finished.
  std::uint32_t Frames() const { return m_frames; }
  // The first write error (the system's text, "No space left on device"); empty while none.
  // Nothing more is written after it.
  const std::string& WriteError() const { return m_writeError; }
  // Bytes of the file up to the end of its last chunk written whole.
  std::uint64_t BytesKept() const { return m_bytesKept; }

private:
  void WriteChunk(const char* tag, std::string_view head, std::string_view body = {});

  std::ofstream m_file;
  std::uint32_t m_frames{0};
  std::uint32_t m_soundBytes{0};
  bool m_failed{false};
  std::string m_writeError;
  std::uint64_t m_bytesKept{0};
};

}  // namespace platform
