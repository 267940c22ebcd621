#pragma once
// The window icon in the desktop's icon theme, where Linux menus and task bars look up the
// icon a desktop entry names. Windows shortcuts show their program file's icon group instead.
#include <vector>

#include "platform/platform.hpp"

namespace zor {

struct IconFile {
  int size;  // pixels a side
  platform::Path path;
};

// For each size of the program file's icon group, smallest first:
// THEME/<size>x<size>/apps/<APP_ID>.png.
std::vector<IconFile> icon_files(const platform::Path& theme);

// Writes every file as a PNG of the window icon scaled nearest-neighbour, making its folders.
// All are tried; the error is the first failure's text.
[[nodiscard]] Status write_icon_files(const std::vector<IconFile>& icons);

}  // namespace zor
