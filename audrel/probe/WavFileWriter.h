#pragma once
// Writes a RIFF/WAVE file of one PCM or float format: the header first with sizes to be filled in,
// then the data as it comes, and the sizes when the file is closed. Silence is written as zero
// samples (128 for 8-bit PCM).

#include <cstdint>
#include <fstream>
#include <string>

#include "audrel/audrel.h"

namespace audrel::probe {

class WavFileWriter {
public:
  WavFileWriter(const std::string& path, const AudrelWaveFormat& format);
  ~WavFileWriter();
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  bool good() const { return m_out.good(); }
  void write(const void* data, std::uint64_t bytes);
  void writeSilence(std::uint64_t bytes);
  std::uint64_t dataBytes() const { return m_dataBytes; }
  // Writes the sizes and closes the file; false when the file could not be written.
  bool close();

private:
  std::ofstream m_out;
  AudrelWaveFormat m_format;
  std::uint64_t m_dataBytes{0};
  bool m_closed{false};
};

}  // namespace audrel::probe
