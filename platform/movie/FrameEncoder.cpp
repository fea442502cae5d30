#include "platform/movie/FrameEncoder.h"

#include <zstd.h>

#include <cstring>

namespace platform {

struct FrameEncoder::Context {
  ZSTD_CCtx* cctx{ZSTD_createCCtx()};
  std::string body;
  ~Context() { ZSTD_freeCCtx(cctx); }
};

namespace {

void PutU16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool TileEqual(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  const auto bytes = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);
  for (int y = y0; y < y1; ++y)
    if (std::memcmp(a.Row(y) + x0, b.Row(y) + x0, bytes) != 0) return false;
  return true;
}

}  // namespace

FrameEncoder::FrameEncoder(int level) : m_context(std::make_unique<Context>()), m_level(level) {}

FrameEncoder::~FrameEncoder() = default;

std::string FrameEncoder::Encode(const Picture& picture, bool key) {
  key = key || m_previous.width != picture.width || m_previous.height != picture.height;
  const int tilesX = (picture.width + kTile - 1) / kTile;
  const int tilesY = (picture.height + kTile - 1) / kTile;
  const std::size_t maskBytes = (static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesY) + 7) / 8;
  std::string& body = m_context->body;
  body.assign(maskBytes, '\0');
  std::size_t tile = 0;
  for (int ty = 0; ty < tilesY; ++ty) {
    for (int tx = 0; tx < tilesX; ++tx, ++tile) {
      const int x0 = tx * kTile, y0 = ty * kTile;
      const int x1 = std::min(x0 + kTile, picture.width), y1 = std::min(y0 + kTile, picture.height);
      if (!key && TileEqual(picture, m_previous, x0, y0, x1, y1)) continue;
      body[tile / 8] = static_cast<char>(body[tile / 8] | (1 << (tile % 8)));
      for (int y = y0; y < y1; ++y) {
        const std::uint32_t* now = picture.Row(y) + x0;
        const std::uint32_t* before = key ? nullptr : m_previous.Row(y) + x0;
        for (int x = 0; x < x1 - x0; ++x) {
          const std::uint32_t v = before ? now[x] ^ before[x] : now[x];
          body.push_back(static_cast<char>((v >> 16) & 0xFF));
          body.push_back(static_cast<char>((v >> 8) & 0xFF));
          body.push_back(static_cast<char>(v & 0xFF));
        }
      }
    }
  }
  std::string out;
  PutU16(out, static_cast<std::uint32_t>(picture.width));
  PutU16(out, static_cast<std::uint32_t>(picture.height));
  out.push_back(static_cast<char>(kCodecTiles));
  out.push_back(static_cast<char>(key ? kFlagKey : 0));
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  out.resize(kPrefixSize + ZSTD_compressBound(body.size()));
  const std::size_t packed =
      ZSTD_compressCCtx(m_context->cctx, out.data() + kPrefixSize, out.size() - kPrefixSize, body.data(), body.size(), m_level);
  out.resize(kPrefixSize + (ZSTD_isError(packed) ? 0 : packed));
  m_previous = picture;
  return out;
}

std::string FrameEncoder::EncodeRepeat() {
  const int tiles = ((m_previous.width + kTile - 1) / kTile) * ((m_previous.height + kTile - 1) / kTile);
  const std::string body(static_cast<std::size_t>(tiles + 7) / 8, '\0');
  std::string out;
  PutU16(out, static_cast<std::uint32_t>(m_previous.width));
  PutU16(out, static_cast<std::uint32_t>(m_previous.height));
  out.push_back(static_cast<char>(kCodecTiles));
  out.push_back('\0');
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  out.resize(kPrefixSize + ZSTD_compressBound(body.size()));
  const std::size_t packed =
      ZSTD_compressCCtx(m_context->cctx, out.data() + kPrefixSize, out.size() - kPrefixSize, body.data(), body.size(), m_level);
  out.resize(kPrefixSize + (ZSTD_isError(packed) ? 0 : packed));
  return out;
}

}  // namespace platform
