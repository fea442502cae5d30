/*
 * Reverses FrameEncoder's format. Decode reads the ten-byte prefix, decompresses the body into the
 * buffer kept in Context, checks every stored tile's size and prediction against the body, and
 * only then rewrites tiles of m_current in place. A rejected frame therefore leaves the picture as
 * the last accepted frame left it. Context keeps the zstd state and the body buffer, so both are
 * reused from one frame to the next.
 */
#include "platform/movie/FrameDecoder.h"

#include <zstd.h>

#include "platform/movie/FrameEncoder.h"

namespace platform {

struct FrameDecoder::Context {
  ZSTD_DCtx* dctx{ZSTD_createDCtx()};
  std::string body;
  ~Context() { ZSTD_freeDCtx(dctx); }
};

namespace {

// Reads a little-endian 16-bit value at AT. U32 joins two of them, low half first, as PutU16 and
// PutU32 write them.
std::uint32_t U16(std::string_view s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8);
}

std::uint32_t U32(std::string_view s, std::size_t at) { return U16(s, at) | (U16(s, at + 2) << 16); }

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

FrameDecoder::FrameDecoder() : m_context(std::make_unique<Context>()) {}

FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::IsKey(std::string_view frame) {
  // Byte 5 is the flags byte. A frame shorter than the prefix is never a key frame.
  return frame.size() >= FrameEncoder::kPrefixSize && (static_cast<unsigned char>(frame[5]) & FrameEncoder::kFlagKey) != 0;
}

bool FrameDecoder::Decode(std::string_view frame, std::string* why) {
  if (frame.size() < FrameEncoder::kPrefixSize) return Fail(why, "frame too short");
  const int width = static_cast<int>(U16(frame, 0));
  const int height = static_cast<int>(U16(frame, 2));
  if (static_cast<unsigned char>(frame[4]) != FrameEncoder::kCodecTiles) return Fail(why, "unknown frame codec");
  const bool key = IsKey(frame);
  // Before the first key frame the current picture is 0×0, so every non-key frame of a nonzero
  // size is rejected until a key frame arrives.
  if (!key && (m_current.width != width || m_current.height != height))
    return Fail(why, "frame needs a previous picture of its size");
  const std::size_t bodySize = U32(frame, 6);
  const int tile = FrameEncoder::kTile;
  const int tilesX = (width + tile - 1) / tile;
  const int tilesY = (height + tile - 1) / tile;
  const std::size_t tiles = static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesY);
  const std::size_t headBytes = 2 + (tiles + 7) / 8;
  // The body must hold at least the scroll distance and the mask, and at most that plus one
  // prediction byte per tile and three bytes per pixel. For 1280×720 that is 920 tiles and
  // headBytes 117, so between 117 and 117+920+2764800 bytes.
  if (bodySize < headBytes || bodySize > headBytes + tiles + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
    return Fail(why, "frame body has a wrong size");
  std::string& body = m_context->body;
  body.resize(bodySize);
  const std::size_t got = ZSTD_decompressDCtx(m_context->dctx, body.data(), body.size(), frame.data() + FrameEncoder::kPrefixSize,
                                              frame.size() - FrameEncoder::kPrefixSize);
  if (ZSTD_isError(got) || got != bodySize) return Fail(why, "frame data is damaged");
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  // A signed little-endian row offset: bytes 0xF6 0xFF give -10.
  const int dy = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
  const unsigned char* mask = bytes + 2;
  // Bit index%8 of mask byte index/8 is set when tile INDEX, counted in row order, is stored.
  auto stored = [&](std::size_t index) { return (mask[index / 8] & (1 << (index % 8))) != 0; };

  // Check every tile before touching the picture: its size, and a prediction it can make.
  std::size_t at = headBytes;
  std::size_t index = 0;
  for (int ty = 0; ty < tilesY; ++ty) {
    for (int tx = 0; tx < tilesX; ++tx, ++index) {
      if (!stored(index)) continue;
      const int y0 = ty * tile, y1 = std::min(y0 + tile, height);
      if (at >= bodySize) return Fail(why, "frame tiles do not match its body");
      const unsigned char prediction = bytes[at];
      // A key frame allows only kSpatial. kScrolled also needs rows y0+dy to y1+dy inside the
      // picture, the same test the encoder makes before choosing it.
      const bool fits = prediction == FrameEncoder::kSpatial || (!key && prediction == FrameEncoder::kSame) ||
                        (!key && prediction == FrameEncoder::kScrolled && y0 + dy >= 0 && y1 + dy <= height);
      if (!fits) return Fail(why, "frame tile has a prediction it cannot make");
      // Skips the prediction byte and the tile's pixels. Edge tiles are smaller: in a 720-high
      // picture the last tile row is 16 rows tall.
      at += 1 + static_cast<std::size_t>(std::min(tile, width - tx * tile)) * static_cast<std::size_t>(y1 - y0) * 3;
    }
  }
  if (at != bodySize) return Fail(why, "frame tiles do not match its body");

  // A frame with no stored tile, as EncodeRepeat makes, counts as unchanged.
  m_changed = key || at != headBytes;
  if (key) m_current = Picture(width, height);
  // Scrolled tiles read other rows, which earlier tiles of this loop may already have rewritten,
  // so they read from a copy taken before any write. The encoder chooses kScrolled only when dy is
  // nonzero.
  const Picture reference = dy != 0 ? m_current : Picture();
  const unsigned char* in = bytes + headBytes;
  index = 0;
  for (int ty = 0; ty < tilesY; ++ty) {
    for (int tx = 0; tx < tilesX; ++tx, ++index) {
      if (!stored(index)) continue;
      const unsigned char prediction = *in++;
      const int x0 = tx * tile, y0 = ty * tile;
      const int x1 = std::min(x0 + tile, width), y1 = std::min(y0 + tile, height);
      for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = m_current.Row(y);
        if (prediction == FrameEncoder::kSpatial) {
          for (int x = x0; x < x1; ++x, in += 3) {
            // Adds the stored bytes modulo 256 to one of three pixels: the left neighbour just
            // decoded, or in the tile's first column the pixel above, or 0 at the tile's top-left.
            const std::uint32_t p = x > x0 ? row[x - 1] : y > y0 ? m_current.Row(y - 1)[x0] : 0;
            const auto r = static_cast<std::uint8_t>((p >> 16) + in[0]);
            const auto g = static_cast<std::uint8_t>((p >> 8) + in[1]);
            const auto b = static_cast<std::uint8_t>(p + in[2]);
            row[x] = Rgb(r, g, b);
          }
        } else {
          // XORs the stored bytes with the earlier pixel. For kSame that is the pixel about to be
          // overwritten, read before it is written.
          const std::uint32_t* before = prediction == FrameEncoder::kScrolled ? reference.Row(y + dy) : row;
          for (int x = x0; x < x1; ++x, in += 3)
            row[x] = before[x] ^ ((static_cast<std::uint32_t>(in[0]) << 16) | (static_cast<std::uint32_t>(in[1]) << 8) | in[2]);
        }
      }
    }
  }
  return true;
}

}  // namespace platform
