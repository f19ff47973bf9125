/*
 * Builds a PNG in memory by appending to strings. EncodePng assembles the header and the zlib
 * stream, Chunk frames each part with its length and checksum, and Big32 writes the big-endian
 * numbers. Pixels are copied without compression, so the output grows with the image's area.
 */
#include "png_image.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kolvane {
namespace {

// Covers the bytes from `from` to the end of the string. The table is built once, on the first
// call.
std::uint32_t Crc32(const std::string& bytes, std::size_t from) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i) c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Big32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  Big32(png, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, so that the checksum leaves the length out.
  const std::size_t from = png.size();
  png += type;
  png += data;
  Big32(png, Crc32(png, from));
}

}  // namespace

std::string EncodePng(int width, int height, const unsigned char* rgb) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Big32(header, static_cast<std::uint32_t>(width));
  Big32(header, static_cast<std::uint32_t>(height));
  // The explicit length is needed because the literal holds zero bytes, at which a plain C string
  // would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  Chunk(png, "IHDR", header);

  const std::size_t row = static_cast<std::size_t>(width) * 3;
  std::string raw;
  raw.reserve((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    raw.append(reinterpret_cast<const char*>(rgb) + row * static_cast<std::size_t>(y), row);
  }
  std::string zlib("\x78\x01", 2);
  std::size_t at = 0;
  // The body runs at least once, so even empty data gets its final block. For 640 x 420 pixels,
  // raw is 1921 * 420 = 806820 bytes: twelve full blocks and a last one of 20400.
  do {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + length == raw.size();
    zlib += static_cast<char>(last ? 1 : 0);
    zlib += static_cast<char>(length & 0xFF);
    zlib += static_cast<char>(length >> 8);
    zlib += static_cast<char>(~length & 0xFF);
    zlib += static_cast<char>((~length >> 8) & 0xFF);
    zlib.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (const char c : raw) {
    // The cast keeps bytes above 127 from being added as negative numbers where char is signed.
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  Big32(zlib, (b << 16) | a);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace kolvane
