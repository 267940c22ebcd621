#pragma once
// The icon group of a Windows program file, as the .ico file that windres takes in.
#include <span>
#include <string>
#include <vector>

#include "core/window_icon.hpp"

namespace zor::icon_pack {

// The sizes stored, smallest first.
inline constexpr auto& GROUP_SIZES = ICON_GROUP_SIZES;

// A square RGBA image scaled to `to` pixels a side by taking the nearest source pixel, so
// pixel art stays sharp.
std::vector<unsigned char> scale_nearest(std::span<const unsigned char> rgba, int from, int to);

// The image as a PNG file, 8 bits per channel with alpha. Empty when libpng fails.
std::string png_from_rgba(std::span<const unsigned char> rgba, int size);

struct GroupImage {
  int size;
  std::string png;
};
// An .ico file holding the images in order, each marked 32 bits per pixel.
std::string ico_file(const std::vector<GroupImage>& images);

}  // namespace zor::icon_pack
