#include "app/icon_files.hpp"

#include <fmt/format.h>

#include "app/icon_group.hpp"
#include "core/window_icon.hpp"
#include "core/build_constants.hpp"

namespace zor {
namespace {

Status write_icon(const IconFile& icon) {
  const std::string png = icon_pack::png_from_rgba(
      icon_pack::scale_nearest(window_icon_rgba(), ICON_SIZE, icon.size), icon.size);
  if (png.empty()) return fail(fmt::format("libpng could not write the {} px icon", icon.size));
  std::error_code ec;
  std::filesystem::create_directories(icon.path.parent_path(), ec);
  if (ec) return fail(platform::error_text(ec));
  return platform::write_file(icon.path, png);
}

}  // namespace

std::vector<IconFile> icon_files(const platform::Path& data_home) {
  const platform::Path name = platform::path_from_utf8(fmt::format("{}.png", APP_ID));
  const platform::Path theme = data_home / "icons" / "hicolor";
  std::vector<IconFile> icons;
  for (const int size : icon_pack::GROUP_SIZES)
    icons.push_back({size, theme / fmt::format("{0}x{0}", size) / "apps" / name});
  return icons;
}

Status write_icon_files(const std::vector<IconFile>& icons) {
  Status first;
  for (const auto& icon : icons) {
    Status written = write_icon(icon);
    if (!written && first) first = std::move(written);
  }
  return first;
}

}  // namespace zor
