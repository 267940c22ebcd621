/*
 * Scales square RGBA pixels, encodes them as PNG through libpng and packs finished PNGs into one
 * .ico file: header, one directory entry per image, then the picture data.
 */
#include "app/icon_group.hpp"

#include <png.h>

#include <cstdint>

namespace zor::icon_pack {
namespace {

// Low byte first, whatever the host's byte order: 0x0102 goes out as 02 01.
void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

std::vector<unsigned char> scale_nearest(std::span<const unsigned char> rgba, int from, int to) {
  std::vector<unsigned char> out(static_cast<std::size_t>(to) * to * 4);
  for (int y = 0; y < to; ++y) {
    for (int x = 0; x < to; ++x) {
      // Multiplying before dividing keeps the fraction: from 32 to 48, x = 47 gives 1504 / 48 =
      // 31, the last source column.
      const std::size_t source = (static_cast<std::size_t>(y * from / to) * from + x * from / to) * 4;
      const std::size_t target = (static_cast<std::size_t>(y) * to + x) * 4;
      for (int c = 0; c < 4; ++c) out[target + c] = rgba[source + c];
    }
  }
  return out;
}

std::string png_from_rgba(std::span<const unsigned char> rgba, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t length = 0;
  // A null buffer asks libpng only for the length, and the second call fills a string of that
  // size; row stride 0 means tightly packed rows.
  if (!png_image_write_to_memory(&image, nullptr, &length, 0, rgba.data(), 0, nullptr)) return {};
  std::string out(length, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &length, 0, rgba.data(), 0, nullptr)) return {};
  out.resize(length);
  return out;
}

std::string ico_file(const std::vector<GroupImage>& images) {
  std::string out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon, not a cursor
  put16(out, static_cast<unsigned>(images.size()));
  // Picture data starts after the 6-byte header and 16 bytes per entry: with two images, at 38.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const auto& image : images) {
    // One byte per side: 256 is written as 0.
    out += static_cast<char>(image.size & 0xFF);
    out += static_cast<char>(image.size & 0xFF);
    out += '\0';  // no palette
    out += '\0';  // reserved
    put16(out, 1);   // colour planes
    put16(out, 32);  // bits per pixel
    put32(out, static_cast<std::uint32_t>(image.png.size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(image.png.size());
  }
  // The offsets above assume this order with no gaps.
  for (const auto& image : images) out += image.png;
  return out;
}

}  // namespace zor::icon_pack
