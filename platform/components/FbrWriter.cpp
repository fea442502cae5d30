/*
 * Produces the .fbr file. Open writes a header of zero counts without the complete flag, then the
 * settings chunk. Each Write* call appends one chunk through WriteChunk. Finish appends the end
 * chunk and rewrites the header in place with the counts and the complete flag. WriteChunk flushes
 * each chunk and latches the first stream error; after that every write is skipped, and BytesKept
 * stays at the last whole chunk.
 */
#include "platform/components/FbrWriter.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Header(std::uint32_t frames, std::uint32_t durationMs, std::uint32_t soundBytes, std::uint32_t flags) {
  // Layout, 32 bytes: 8 of magic; version and header size as 16-bit values; then frames, duration,
  // sound bytes, flags and a reserved zero as 32-bit values, all little-endian.
  std::string header(FbrWriter::kMagic, sizeof FbrWriter::kMagic);
  PutU16(header, FbrWriter::kVersion);
  PutU16(header, FbrWriter::kHeaderSize);
  PutU32(header, frames);
  PutU32(header, durationMs);
  PutU32(header, soundBytes);
  PutU32(header, flags);
  PutU32(header, 0);
  return header;
}

}  // namespace

FbrWriter::~FbrWriter() = default;

bool FbrWriter::Open(const std::string& path, const std::string& settings, std::string* why) {
  m_file.open(path, std::ios::binary | std::ios::trunc);
  if (!m_file) {
    if (why) *why = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  m_frames = 0;
  m_soundBytes = 0;
  m_failed = false;
  m_writeError.clear();
  m_bytesKept = 0;
  // Zero counts and no complete flag, so a file cut off before Finish reads as unfinished.
  const std::string header = Header(0, 0, 0, 0);
  m_file.write(header.data(), static_cast<std::streamsize>(header.size()));
  m_bytesKept = header.size();
  WriteChunk("SETS", settings);
  if (m_failed) {
    if (why) *why = "cannot write " + path + ": " + m_writeError;
    m_file.close();
    return false;
  }
  return true;
}

void FbrWriter::WriteChunk(const char* tag, std::string_view head, std::string_view body) {
  if (!m_file.is_open() || m_failed) return;
  std::string chunk(tag, 4);
  // The length covers head and body together, which is exactly what the reader skips.
  PutU32(chunk, static_cast<std::uint32_t>(head.size() + body.size()));
  chunk += head;
  // errno is cleared so that a value left by an earlier call is not reported as this write's
  // cause.
  errno = 0;
  m_file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  m_file.write(body.data(), static_cast<std::streamsize>(body.size()));
  m_file.flush();
  if (!m_file) {
    m_failed = true;
    m_writeError = errno ? std::strerror(errno) : "write error";
    return;
  }
  // Counted only after the flush succeeded, so a partly written chunk is not included.
  m_bytesKept += chunk.size() + body.size();
}

void FbrWriter::WriteFrame(std::uint32_t timeMs, std::string_view frame) {
  std::string head;
  PutU32(head, timeMs);
  // Frames are numbered from 0 in the order they are written.
  PutU32(head, m_frames);
  WriteChunk("FRAM", head, frame);
  ++m_frames;
}

void FbrWriter::WriteSound(std::uint32_t timeMs, std::span<const std::int16_t> samples) {
  if (samples.empty()) return;
  std::string payload;
  payload.reserve(4 + samples.size() * 2);
  PutU32(payload, timeMs);
  for (const std::int16_t s : samples) PutU16(payload, static_cast<std::uint16_t>(s));
  WriteChunk("SOND", payload);
  // Two bytes per sample: 441 samples add 882.
  m_soundBytes += static_cast<std::uint32_t>(samples.size() * 2);
}

void FbrWriter::WriteMarker(const char (&tag)[5], std::uint32_t timeMs) {
  std::string payload;
  PutU32(payload, timeMs);
  WriteChunk(tag, payload);
}

bool FbrWriter::Finish(std::uint32_t durationMs) {
  if (!m_file.is_open()) return false;
  if (m_failed) {
    m_file.close();
    return false;
  }
  std::string payload;
  PutU32(payload, m_frames);
  PutU32(payload, durationMs);
  // The end chunk is written before the header is rewritten, so the complete flag appears only
  // after the end chunk has been written.
  WriteChunk("END ", payload);
  const std::string header = Header(m_frames, durationMs, m_soundBytes, kFlagComplete);
  m_file.seekp(0);
  m_file.write(header.data(), static_cast<std::streamsize>(header.size()));
  m_file.flush();
  // A failing end chunk sets m_failed, so Finish returns false even when the header rewrite
  // succeeded.
  const bool ok = !m_failed && static_cast<bool>(m_file);
  m_file.close();
  return ok;
}

}  // namespace platform
