/*
 * Writes a standard 44-byte RIFF/WAVE header with zero sizes when the writer is made. write and
 * writeSilence append sample bytes and count them in m_dataBytes. On close, the data is padded to
 * even length, and the writer seeks back to fill in the RIFF size at offset 4 and the data size at
 * offset 40. The destructor calls close too; any later call only reports the stream state.
 */
#include "audrel/probe/WavFileWriter.h"

#include <algorithm>
#include <vector>

namespace audrel::probe {

namespace {

// Writes in little-endian byte order, as RIFF requires: 0x1234 becomes the bytes 0x34, 0x12.
void put16(std::ofstream& out, std::uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(b, 2);
}

void put32(std::ofstream& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
  out.write(b, 4);
}

}  // namespace

WavFileWriter::WavFileWriter(const std::string& path, const AudrelWaveFormat& format)
    : m_out(path, std::ios::binary | std::ios::trunc), m_format(format) {
  m_out.write("RIFF", 4);
  put32(m_out, 0);
  m_out.write("WAVEfmt ", 8);
  put32(m_out, 16);
  put16(m_out, format.wFormatTag);
  put16(m_out, format.nChannels);
  put32(m_out, format.nSamplesPerSec);
  // The byte rate is derived here rather than taken from nAvgBytesPerSec: 44100 Hz with 4-byte
  // blocks gives 176400.
  put32(m_out, format.nSamplesPerSec * format.nBlockAlign);
  put16(m_out, format.nBlockAlign);
  put16(m_out, format.wBitsPerSample);
  m_out.write("data", 4);
  put32(m_out, 0);
}

WavFileWriter::~WavFileWriter() { close(); }

void WavFileWriter::write(const void* data, std::uint64_t bytes) {
  m_out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
  m_dataBytes += bytes;
}

void WavFileWriter::writeSilence(std::uint64_t bytes) {
  // 8-bit PCM is unsigned, with its midpoint at 128; every other format is silent at zero bytes.
  const char value = m_format.wFormatTag == AUDREL_WAVE_FORMAT_PCM && m_format.wBitsPerSample == 8 ? '\x80' : '\0';
  // Silence goes out in 64 KiB blocks, so a long gap needs no buffer of its own size: 150000 bytes
  // are written as 65536, 65536 and 18928.
  const std::vector<char> block(65536, value);
  while (bytes > 0) {
    const auto n = std::min<std::uint64_t>(bytes, block.size());
    m_out.write(block.data(), static_cast<std::streamsize>(n));
    m_dataBytes += n;
    bytes -= n;
  }
}

bool WavFileWriter::close() {
  if (m_closed) return m_out.good();
  m_closed = true;
  // A RIFF file holds at most 4 GiB; sizes beyond that are capped.
  const auto data = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_dataBytes, 0xFFFFFFFFu - 36));
  // The pad byte counts in the RIFF size but not in the data size: 1001 data bytes give a data
  // size of 1001 and a RIFF size of 36 + 1001 + 1 = 1038.
  if (m_dataBytes % 2) m_out.put('\0');  // chunks are padded to even length
  // Offset 4 holds the size after "RIFF", and offset 40 the size after "data", in the 44-byte
  // header written by the constructor.
  m_out.seekp(4);
  put32(m_out, 36 + data + static_cast<std::uint32_t>(m_dataBytes % 2));
  m_out.seekp(40);
  put32(m_out, data);
  m_out.close();
  return !m_out.fail();
}

}  // namespace audrel::probe
