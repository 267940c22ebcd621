// The Hall picture's pixel maps (assets/hall0.txt to hall3.txt), embedded as text and read once.
#include <fmt/format.h>

#include <array>
#include <mutex>

#include "look/hall_picture.hpp"
#include "look/palette.hpp"

extern "C" {
// Each pair marks the first byte of a map and the place just past its last, so the length is their
// difference and no closing zero is needed.
extern const char zor_hall0_begin[], zor_hall0_end[];
extern const char zor_hall1_begin[], zor_hall1_end[];
extern const char zor_hall2_begin[], zor_hall2_end[];
extern const char zor_hall3_begin[], zor_hall3_end[];
}

namespace zor::look {

// Turns one hexadecimal digit per pixel into a palette index, row after row. The first bad line
// ends the parse with its number, counted from 1.
Result<std::vector<std::uint8_t>> parse_pixel_map(std::string_view text) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(HALL_PIXELS);
  int row = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed is still read, and a line feed at the very end does not
    // count as a further row.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++row;
    if (line.size() != HALL_SIZE) return fail(fmt::format("line {}: {} pixels, not {}", row, line.size(), HALL_SIZE));
    for (char c : line) {
      if (c >= '0' && c <= '9') pixels.push_back(static_cast<std::uint8_t>(c - '0'));
      else if (c >= 'a' && c <= 'f') pixels.push_back(static_cast<std::uint8_t>(c - 'a' + 10));
      else return fail(fmt::format("line {}: '{}' is not a palette index", row, c));
    }
  }
  if (row != HALL_SIZE) return fail(fmt::format("{} lines, not {}", row, HALL_SIZE));
  return pixels;
}

// The first call parses the maps, and call_once makes other threads wait for it. The vector is not
// changed afterwards, so the returned span stays valid.
std::span<const std::uint8_t> hall_source() {
  static std::vector<std::uint8_t> source;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::array<std::string_view, HALL_FRAME_COUNT> maps = {
        std::string_view(zor_hall0_begin, static_cast<std::size_t>(zor_hall0_end - zor_hall0_begin)),
        std::string_view(zor_hall1_begin, static_cast<std::size_t>(zor_hall1_end - zor_hall1_begin)),
        std::string_view(zor_hall2_begin, static_cast<std::size_t>(zor_hall2_end - zor_hall2_begin)),
        std::string_view(zor_hall3_begin, static_cast<std::size_t>(zor_hall3_end - zor_hall3_begin))};
    // Filled to full size first, so a map that fails leaves its own stretch at index 0 and the
    // other frames keep their places.
    source.assign(HALL_PIXELS * HALL_FRAME_COUNT, 0);
    // The maps are checked by the tests; a broken one shows as black rather than stopping the launcher.
    for (std::size_t f = 0; f < maps.size(); ++f)
      if (auto pixels = parse_pixel_map(maps[f]))
        std::copy(pixels->begin(), pixels->end(), source.begin() + static_cast<std::ptrdiff_t>(f * HALL_PIXELS));
  });
  return source;
}

std::vector<std::uint8_t> hall_frame_rgba(int frame) {
  // `frame` must be from 0 to HALL_FRAME_COUNT - 1, as subspan does not check its range.
  const auto indices = hall_source().subspan(static_cast<std::size_t>(frame) * HALL_PIXELS, HALL_PIXELS);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(HALL_PIXELS * 4);
  for (std::uint8_t index : indices) {
    const Rgb c = ega_colour(index & 0x0F);
    // Four bytes per pixel, with alpha 255 for fully opaque.
    rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
  }
  return rgba;
}

}  // namespace zor::look
