/*
 * Writes pictures and sound out of a movie with no state between calls. WritePng unpacks each
 * 32-bit pixel into an RGB row for libpng, Scale averages the source pixels each output pixel
 * covers, and WriteWav writes a 44-byte WAV header followed by the samples in little-endian order.
 */
#include "tools/movie/PictureFiles.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace orvell_movie {

bool PictureFiles::WritePng(const platform::Picture& picture, const std::string& path, std::string* why) {
  // The file is closed by the unique_ptr on every return, including after libpng jumps back on an
  // error.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    if (why) *why = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    if (why) *why = "out of memory";
    return false;
  }
  // Made before setjmp, so a jump back from libpng lands after its construction and the vector is
  // still freed on return.
  std::vector<png_byte> row(static_cast<std::size_t>(picture.width) * 3);
  // libpng longjmps here on any write error after this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (why) *why = "cannot write " + path;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Below zlib's default of 6, trading file size for speed.
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint32_t* in = picture.Row(y);
    for (int x = 0; x < picture.width; ++x) {
      // Red is bits 16 to 23, green 8 to 15 and blue 0 to 7; the top byte is dropped, so
      // 0xFF336699 becomes 0x33, 0x66, 0x99.
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(in[x] >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(in[x] >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(in[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Catches buffered bytes that could not reach the file.
  if (std::fflush(file.get()) != 0) {
    if (why) *why = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

platform::Picture PictureFiles::Scale(const platform::Picture& picture, int width, int height) {
  platform::Picture out(width, height);
  for (int y = 0; y < height; ++y) {
    // Each output pixel covers source rows y0 up to y1; e.g. 10 rows to 4 give 0–1, 2–4, 5–6 and
    // 7–9.
    const int y0 = y * picture.height / height;
    // At least one row, so enlarging repeats source pixels and n is never 0.
    const int y1 = std::max(y0 + 1, (y + 1) * picture.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * picture.width / width;
      const int x1 = std::max(x0 + 1, (x + 1) * picture.width / width);
      std::uint64_t r = 0, g = 0, b = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t p = picture.At(sx, sy);
          r += (p >> 16) & 0xFF;
          g += (p >> 8) & 0xFF;
          b += p & 0xFF;
          ++n;
        }
      out.Row(y)[x] = platform::Rgb(static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n), static_cast<std::uint8_t>(b / n));
    }
  }
  return out;
}

bool PictureFiles::WriteWav(std::span<const std::int16_t> samples, int sampleRate, const std::string& path, std::string* why) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // Two bytes per 16-bit sample.
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size counts everything after its own eight bytes: the 36 bytes of header that follow
  // plus the data.
  put(36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(static_cast<std::uint32_t>(sampleRate), 4);
  // Byte rate and block alignment follow from mono 16-bit: two bytes per sample.
  put(static_cast<std::uint32_t>(sampleRate) * 2, 4);
  put(2, 2);
  put(16, 2);
  out.write("data", 4);
  put(dataBytes, 4);
  // The cast keeps the two's-complement bits, so -1 is written as FF FF.
  for (const std::int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);
  out.flush();
  // Any failed write or the flush leaves the stream failed, so one check covers them all.
  if (!out) {
    if (why) *why = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace orvell_movie
