/*
 * Parses a whole .fbr file held in memory. The header is checked for magic, version and size. Then
 * chunks, each a four-character tag, a little-endian length and a payload, are walked in order
 * into an FbrMovie. Settings, frames, sound and markers fill its fields, and any other tag is
 * skipped by its length. The FbrMovie members derive the sample rate, frame interval and duration
 * from the settings and chunks, and fall back when the header was never completed.
 */
#include "platform/components/FbrReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/components/FbrWriter.h"

namespace platform {

namespace {

std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // Little-endian: bytes 01 00 00 00 give 1; every caller here has already checked that four bytes
  // exist at AT.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

std::uint16_t U16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Only letters, digits and spaces pass, so "END " is accepted while random bytes at a tag position
// are taken as damage.
bool PlausibleTag(const std::string& data, std::size_t at) {
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = data[at + i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')) return false;
  }
  return true;
}

}  // namespace

double FbrMovie::SoundSeconds() const {
  const int rate = SampleRate();
  // Example: 22050 samples at a rate of 11025 give 2.0 seconds; a missing or zero rate gives 0.
  return rate > 0 ? static_cast<double>(sound.size()) / rate : 0.0;
}

int FbrMovie::SampleRate() const {
  const auto rate = settings.find("sampleRate");
  return rate == settings.end() ? 0 : std::atoi(rate->second.c_str());
}

std::uint32_t FbrMovie::FrameIntervalMs() const {
  const auto fps = settings.find("fps");
  const double value = fps == settings.end() ? 0.0 : std::atof(fps->second.c_str());
  // Example: fps=15 gives lround(66.67) = 67 ms; a missing, zero or unparsable fps falls back to
  // 100 ms.
  return value > 0 ? static_cast<std::uint32_t>(std::lround(1000.0 / value)) : 100;
}

std::uint32_t FbrMovie::DurationMs() const {
  // An unfinished movie has 0 in its header, so the end is estimated as the later of the last
  // sound block's time and the last frame's time plus one interval; e.g. a last frame at 4900 ms
  // at 10 fps gives 5000 ms.
  if (complete) return durationMs;
  std::uint32_t ms = lastSoundMs;
  if (!frames.empty()) ms = std::max(ms, frames.back().timeMs + FrameIntervalMs());
  return ms;
}

std::optional<FbrMovie> FbrReader::Read(const std::string& path, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Fail(why, "cannot open " + path);
    return std::nullopt;
  }
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size check comes first, so the magic and header fields below are read only from bytes that
  // exist.
  if (data.size() < FbrWriter::kHeaderSize || std::memcmp(data.data(), FbrWriter::kMagic, 8) != 0) {
    Fail(why, path + " is not a movie");
    return std::nullopt;
  }
  const std::uint16_t version = U16(data, 8);
  if (version < 1 || version > FbrWriter::kVersion) {
    Fail(why, path + ": movie format version " + std::to_string(version) + " is not known to this program (it reads 1 to " +
                  std::to_string(FbrWriter::kVersion) + ")");
    return std::nullopt;
  }
  // The header size comes from the file, so a header longer than kHeaderSize is skipped whole
  // before the chunks.
  const std::size_t headerSize = U16(data, 10);
  if (headerSize < FbrWriter::kHeaderSize || headerSize > data.size()) {
    Fail(why, path + ": bad header size");
    return std::nullopt;
  }
  FbrMovie movie;
  movie.version = version;
  movie.frameCount = U32(data, 12);
  movie.durationMs = U32(data, 16);
  movie.complete = (U32(data, 24) & FbrWriter::kFlagComplete) != 0;

  for (std::size_t at = headerSize; at < data.size();) {
    // Stops at the first chunk without a full 8-byte head, with an implausible tag, or with a
    // length running past the end. The length test subtracts rather than adds, so it cannot
    // overflow.
    if (data.size() - at < 8 || !PlausibleTag(data, at) || U32(data, at + 4) > data.size() - at - 8) {
      movie.warning = path + ": cut or damaged at offset " + std::to_string(at) + " of " + std::to_string(data.size()) +
                      " bytes; read up to there";
      movie.complete = false;  // whatever the header says, its end is missing
      break;
    }
    const std::string tag = data.substr(at, 4);
    const std::size_t length = U32(data, at + 4);
    at += 8;
    const std::string payload = data.substr(at, length);
    at += length;
    if (tag == "SETS") {
      std::istringstream lines(payload);
      for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        // Lines without '=' are ignored; a repeated key keeps its last value.
        if (eq != std::string::npos) movie.settings[line.substr(0, eq)] = line.substr(eq + 1);
      }
    } else if (tag == "FRAM" && length >= 8) {
      // The payload holds the time, the index, then the encoded frame; a frame chunk shorter than
      // 8 bytes is dropped.
      movie.frames.push_back({U32(payload, 0), U32(payload, 4), payload.substr(8)});
    } else if (tag == "SOND" && length >= 4) {
      movie.lastSoundMs = U32(payload, 0);
      // The samples follow the 4-byte time as little-endian 16-bit pairs; an odd trailing byte is
      // ignored.
      for (std::size_t i = 4; i + 1 < payload.size(); i += 2)
        movie.sound.push_back(static_cast<std::int16_t>(U16(payload, i)));
    } else if ((tag == "PAUS" || tag == "RESU") && length >= 4) {
      movie.markers.emplace_back(tag, U32(payload, 0));
    }
    // "END " and chunks of later versions carry nothing a reader needs.
  }
  return movie;
}

}  // namespace platform
