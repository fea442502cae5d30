/*
 * Builds each frame in the layout given in FrameEncoder.h. Encode forces a key frame on a size
 * change, finds the scroll distance, chooses a prediction per tile, writes the raw body into the
 * buffer kept in Context, then prefixes it and has Compress pack it. Between calls it keeps
 * m_previous, which the next frame is predicted from, and m_previousRows, which FindScroll
 * compares against. Every Encode replaces both, key frame or not. EncodeRepeat only reads
 * m_previous.
 */
#include "platform/movie/FrameEncoder.h"

#include <zstd.h>

#include <cstring>
#include <unordered_map>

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

// A hash of row Y, leaving out the rightmost columns, where a scroll bar moves as a page scrolls.
std::uint64_t RowHash(const Picture& picture, int y) {
  // A 1280-wide picture hashes its first 1216 columns. Pictures 128 wide or less hash every
  // column.
  const int width = picture.width > 128 ? picture.width - 64 : picture.width;
  std::uint64_t h = 1469598103934665603ull;
  const std::uint32_t* row = picture.Row(y);
  for (int x = 0; x < width; ++x) h = (h ^ row[x]) * 1099511628211ull;
  return h;
}

// Pixels of the tile X0..X1, Y0..Y1 that differ from the reference picture moved by DY rows.
int Differences(const Picture& picture, const Picture& reference, int x0, int y0, int x1, int y1, int dy, int limit) {
  // LIMIT is checked only between rows, and counting stops once it is reached. Rows that are equal
  // as a whole cost one memcmp.
  int count = 0;
  for (int y = y0; y < y1 && count < limit; ++y) {
    const std::uint32_t* now = picture.Row(y) + x0;
    const std::uint32_t* before = reference.Row(y + dy) + x0;
    if (std::memcmp(now, before, static_cast<std::size_t>(x1 - x0) * 4) == 0) continue;
    for (int x = 0; x < x1 - x0; ++x) count += now[x] != before[x];
  }
  return count;
}

// Pixels of the tile that differ from their spatial prediction.
int SpatialDifferences(const Picture& picture, int x0, int y0, int x1, int y1, int limit) {
  // Counts pixels unequal to their left neighbour, or in the first column unequal to the pixel
  // above. The top-left pixel is not counted.
  int count = 0;
  for (int y = y0; y < y1 && count < limit; ++y) {
    const std::uint32_t* row = picture.Row(y);
    if (y > y0) count += row[x0] != picture.Row(y - 1)[x0];
    for (int x = x0 + 1; x < x1; ++x) count += row[x] != row[x - 1];
  }
  return count;
}

// Writes red, green, blue of NOW against PREDICTED, as the byte difference modulo 256 or as the
// XOR. Example: red 10 against 250 subtracted gives 16.
void PutResidual(std::string& body, std::uint32_t now, std::uint32_t predicted, bool subtract) {
  for (int shift = 16; shift >= 0; shift -= 8) {
    const auto a = static_cast<std::uint8_t>(now >> shift), b = static_cast<std::uint8_t>(predicted >> shift);
    body.push_back(static_cast<char>(subtract ? static_cast<std::uint8_t>(a - b) : static_cast<std::uint8_t>(a ^ b)));
  }
}

}  // namespace

FrameEncoder::FrameEncoder() : m_context(std::make_unique<Context>()) {}

FrameEncoder::~FrameEncoder() = default;

// Every second row votes for the offset from where it is now to where an equal row stood, once
// only, in the previous picture. An offset needs more than 16 votes to win. If previous row 110 is
// now row 100, the vote is dy = 10.
int FrameEncoder::FindScroll(const Picture& picture) {
  std::vector<std::uint64_t> rows(static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) rows[static_cast<std::size_t>(y)] = RowHash(picture, y);
  int best = 0;
  if (m_previousRows.size() == rows.size()) {
    // Rows that occur once in the previous picture, and where they were.
    std::unordered_map<std::uint64_t, int> where;
    for (int y = 0; y < picture.height; ++y) {
      const auto [it, fresh] = where.emplace(m_previousRows[static_cast<std::size_t>(y)], y);
      // A hash seen twice, as blank rows are, cannot place a row, so it is marked -1 and casts no
      // vote.
      if (!fresh) it->second = -1;
    }
    std::unordered_map<int, int> votes;
    for (int y = 0; y < picture.height; y += 2) {
      const auto it = where.find(rows[static_cast<std::size_t>(y)]);
      // Rows that did not move cast no vote, so a still picture returns 0.
      if (it != where.end() && it->second >= 0 && it->second != y) ++votes[it->second - y];
    }
    int most = 16;  // fewer matching rows are chance
    for (const auto& [dy, count] : votes)
      if (count > most) most = count, best = dy;
  }
  m_previousRows = std::move(rows);
  return best;
}

std::size_t FrameEncoder::Compress(const std::string& body, char* out, std::size_t capacity, Effort effort) {
  ZSTD_CCtx* cctx = m_context->cctx;
  // Resets the parameters too, so a strong frame's minMatch does not carry over into a fast one.
  ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
  if (effort == Effort::kStrong) {
    // Optimal parsing, and matches as short as one pixel: a third smaller than level 3 on
    // recorded browsing, for about four times the time.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 16);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_minMatch, 3);
  } else {
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 3);
  }
  const std::size_t packed = ZSTD_compress2(cctx, out, capacity, body.data(), body.size());
  return ZSTD_isError(packed) ? 0 : packed;
}

std::string FrameEncoder::Encode(const Picture& picture, bool key, Effort effort) {
  // A nonempty first picture is also a key frame, since m_previous starts 0×0.
  key = key || m_previous.width != picture.width || m_previous.height != picture.height;
  // Also runs for key frames, only to keep the row hashes current; their dy is written as 0.
  const int dy = FindScroll(picture);
  const int tilesX = (picture.width + kTile - 1) / kTile;
  const int tilesY = (picture.height + kTile - 1) / kTile;
  const std::size_t maskBytes = (static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesY) + 7) / 8;
  std::string& body = m_context->body;
  body.clear();
  // Two's complement in 16 bits, low byte first: -10 is written as 0xF6 0xFF.
  PutU16(body, static_cast<std::uint16_t>(static_cast<std::int16_t>(key ? 0 : dy)));
  body.append(maskBytes, '\0');
  std::size_t tile = 0;
  for (int ty = 0; ty < tilesY; ++ty) {
    for (int tx = 0; tx < tilesX; ++tx, ++tile) {
      const int x0 = tx * kTile, y0 = ty * kTile;
      const int x1 = std::min(x0 + kTile, picture.width), y1 = std::min(y0 + kTile, picture.height);
      const int pixels = (x1 - x0) * (y1 - y0);
      Prediction prediction = kSpatial;
      if (!key) {
        // With LIMIT equal to the tile's pixel count this count is exact. Zero means the tile is
        // unchanged, so its mask bit stays clear and nothing is written for it.
        const int same = Differences(picture, m_previous, x0, y0, x1, y1, 0, pixels);
        if (same == 0) continue;
        int fewest = same;
        prediction = kSame;
        // The scroll is tried only where rows y0+dy to y1+dy lie inside the previous picture,
        // which the decoder checks again.
        if (dy != 0 && y0 + dy >= 0 && y1 + dy <= picture.height) {
          const int scrolled = Differences(picture, m_previous, x0, y0, x1, y1, dy, fewest);
          if (scrolled < fewest) fewest = scrolled, prediction = kScrolled;
        }
        // Spatial prediction wins only with strictly fewer differences. A tile at zero differences
        // keeps its temporal prediction, whose bytes are all zero.
        if (fewest > 0 && SpatialDifferences(picture, x0, y0, x1, y1, fewest) < fewest) prediction = kSpatial;
      }
      // Sets bit tile%8 of mask byte tile/8; the mask starts after the two bytes of dy.
      body[2 + tile / 8] = static_cast<char>(body[2 + tile / 8] | (1 << (tile % 8)));
      body.push_back(static_cast<char>(prediction));
      for (int y = y0; y < y1; ++y) {
        const std::uint32_t* now = picture.Row(y);
        if (prediction == kSpatial) {
          PutResidual(body, now[x0], y > y0 ? picture.Row(y - 1)[x0] : 0, true);
          for (int x = x0 + 1; x < x1; ++x) PutResidual(body, now[x], now[x - 1], true);
        } else {
          const std::uint32_t* before = m_previous.Row(prediction == kScrolled ? y + dy : y);
          for (int x = x0; x < x1; ++x) PutResidual(body, now[x], before[x], false);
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
  // Leaves room for zstd's worst case, then cuts the string to what Compress wrote.
  out.resize(kPrefixSize + ZSTD_compressBound(body.size()));
  out.resize(kPrefixSize + Compress(body, out.data() + kPrefixSize, out.size() - kPrefixSize, effort));
  m_previous = picture;
  return out;
}

std::string FrameEncoder::EncodeRepeat() {
  // Writes the previous size, dy 0 and an empty mask, so the decoder applies no tile and reports
  // the picture unchanged. The frame is not a key frame, so it needs the previous picture.
  const int tiles = ((m_previous.width + kTile - 1) / kTile) * ((m_previous.height + kTile - 1) / kTile);
  const std::string body(2 + static_cast<std::size_t>(tiles + 7) / 8, '\0');
  std::string out;
  PutU16(out, static_cast<std::uint32_t>(m_previous.width));
  PutU16(out, static_cast<std::uint32_t>(m_previous.height));
  out.push_back(static_cast<char>(kCodecTiles));
  out.push_back('\0');
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  out.resize(kPrefixSize + ZSTD_compressBound(body.size()));
  out.resize(kPrefixSize + Compress(body, out.data() + kPrefixSize, out.size() - kPrefixSize, Effort::kFast));
  return out;
}

}  // namespace platform
