#pragma once
// The launcher's colours: the 16-colour EGA palette and the named colours built on it.
#include <imgui.h>

#include <cstdint>

namespace zor::look {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;

  constexpr ImU32 u32() const { return IM_COL32(r, g, b, 255); }
  ImVec4 vec4() const { return ImGui::ColorConvertU32ToFloat4(u32()); }
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb BLACK{0, 0, 0};
inline constexpr Rgb WHITE{255, 255, 255};
inline constexpr Rgb DARK_GOLD{185, 162, 74};
inline constexpr Rgb LIGHT_GOLD{243, 227, 143};
inline constexpr Rgb PALE_GOLD{255, 246, 192};
inline constexpr Rgb PALE_YELLOW{255, 255, 133};  // the default text colour
inline constexpr Rgb LIGHT_GREEN{85, 255, 85};
inline constexpr Rgb LIGHT_RED{255, 85, 85};
inline constexpr Rgb LIGHT_CYAN{85, 255, 255};
inline constexpr Rgb LIGHT_MAGENTA{255, 85, 255};
inline constexpr Rgb BLUE{0, 0, 170};
inline constexpr Rgb LAVENDER{128, 128, 255};     // the product word
inline constexpr Rgb OLIVE_GREY{138, 138, 90};    // hints, footer
inline constexpr Rgb WIDGET_FILL{16, 16, 0};

// EGA palette index (0 to 15) in its default setting: bit 0 blue, bit 1 green, bit 2 red, each
// 170; bit 3 adds 85 to all three; index 6 is brown.
constexpr Rgb ega_colour(int index) {
  const auto part = [&](int bit) { return static_cast<std::uint8_t>(((index >> bit) & 1) * 170 + ((index >> 3) & 1) * 85); };
  Rgb c{part(2), part(1), part(0)};
  if (index == 6) c.g = 85;
  return c;
}

}  // namespace zor::look
