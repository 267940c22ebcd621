#pragma once
// The window icon: 64 x 64 pixels, 8-bit RGBA, fully opaque (16,384 bytes). The same picture is
// the Windows program file's icon group.
#include <span>

namespace zor {

inline constexpr int ICON_SIZE = 64;
// The sizes the icon is also given in, smallest first: every size Windows asks a program file for,
// and the Linux icon theme's files.
inline constexpr int ICON_GROUP_SIZES[] = {16, 24, 32, 48, 64, 128, 256};
std::span<const unsigned char> window_icon_rgba();

}  // namespace zor
