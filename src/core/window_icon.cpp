/*
 * Decodes the window icon from a text pixel map while compiling and hands out the finished bytes.
 * The text is a legend that gives key characters their colours, then a "pixels:" line, then one
 * line of keys per pixel row. The decoder goes through it once, so a colour must be in the legend
 * before a pixel can use it. Callers get a view of a static array, which stays valid for the whole
 * run.
 */
#include "core/window_icon.hpp"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace zor {
namespace {

constexpr std::string_view ICON_SOURCE =
#include "core/assets/window_icon_pixels.inc"
    ;

constexpr std::size_t ICON_BYTES = ICON_SIZE * ICON_SIZE * 4;

constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::invalid_argument("icon legend: bad hex digit");
}

// Runs at compile time: a malformed pixel map stops the build instead of showing a wrong icon.
constexpr std::array<unsigned char, ICON_BYTES> decode(std::string_view source) {
  std::array<std::array<unsigned char, 3>, 128> colour{};
  std::array<bool, 128> known{};
  std::array<unsigned char, ICON_BYTES> rgba{};
  bool in_pixels = false;
  int row = 0;
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    const std::string_view line = source.substr(0, end);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    // Empty lines are skipped in both parts, '#' lines only in the legend, so '#' can never become
    // a key.
    if (line.empty() || (!in_pixels && line.front() == '#')) continue;
    if (!in_pixels) {
      if (line == "pixels:") {
        in_pixels = true;
        continue;
      }
      // A key, one space and six hex digits: "a ff8000" gives 255, 128, 0. Characters after the
      // eighth are ignored.
      if (line.size() < 8 || line[1] != ' ') throw std::invalid_argument("icon legend: bad line");
      const auto key = static_cast<unsigned char>(line[0]);
      if (key >= 128 || known[key]) throw std::invalid_argument("icon legend: bad or repeated key");
      for (int c = 0; c < 3; ++c)
        colour[key][c] = static_cast<unsigned char>(hex_digit(line[2 + 2 * c]) * 16 +
                                                    hex_digit(line[3 + 2 * c]));
      known[key] = true;
      continue;
    }
    if (row >= ICON_SIZE || line.size() != ICON_SIZE)
      throw std::invalid_argument("icon pixels: wrong size");
    for (int x = 0; x < ICON_SIZE; ++x) {
      const auto key = static_cast<unsigned char>(line[x]);
      if (key >= 128 || !known[key]) throw std::invalid_argument("icon pixels: key not in legend");
      // Four bytes per pixel, row after row: row 1, x 2 starts at (64 + 2) * 4 = 264.
      const std::size_t at = (static_cast<std::size_t>(row) * ICON_SIZE + x) * 4;
      rgba[at] = colour[key][0];
      rgba[at + 1] = colour[key][1];
      rgba[at + 2] = colour[key][2];
      rgba[at + 3] = 255;
    }
    ++row;
  }
  if (row != ICON_SIZE) throw std::invalid_argument("icon pixels: wrong number of rows");
  return rgba;
}

constexpr std::array<unsigned char, ICON_BYTES> ICON_RGBA = decode(ICON_SOURCE);

}  // namespace

std::span<const unsigned char> window_icon_rgba() { return ICON_RGBA; }

}  // namespace zor
