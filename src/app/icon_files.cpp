/*
 * Builds the list of themed icon paths and fills them with PNGs scaled from the one built-in
 * window icon. The list is plain data, so a caller can test which files are missing before having
 * them written. Whether write_icon does any work is fixed at build time by ZOR_PNG_ICONS; without
 * it every write reports failure.
 */
#include "app/icon_files.hpp"

#include <fmt/format.h>

#include "core/build_constants.hpp"
#include "core/window_icon.hpp"
#ifdef ZOR_PNG_ICONS
#include "app/icon_group.hpp"
#endif

namespace zor {
namespace {

#ifndef ZOR_PNG_ICONS
// A build without the PNG writer has no icon theme to fill (the system names no theme folder).
[[nodiscard]] Status write_icon(const IconFile& icon) {
  return fail(fmt::format("this build writes no {} px icon", icon.size));
}
#else
[[nodiscard]] Status write_icon(const IconFile& icon) {
  const std::string png = icon_pack::png_from_rgba(
      icon_pack::scale_nearest(window_icon_rgba(), ICON_SIZE, icon.size), icon.size);
  if (png.empty()) return fail(fmt::format("libpng could not write the {} px icon", icon.size));
  std::error_code ec;
  std::filesystem::create_directories(icon.path.parent_path(), ec);
  if (ec) return fail(platform::error_text(ec));
  return platform::write_file(icon.path, png);
}
#endif

}  // namespace

std::vector<IconFile> icon_files(const platform::Path& theme) {
  const platform::Path name = platform::path_from_utf8(fmt::format("{}.png", APP_ID));
  std::vector<IconFile> icons;
  for (const int size : ICON_GROUP_SIZES)
    icons.push_back({size, theme / fmt::format("{0}x{0}", size) / "apps" / name});
  return icons;
}

Status write_icon_files(const std::vector<IconFile>& icons) {
  Status first;
  for (const auto& icon : icons) {
    Status written = write_icon(icon);
    // first tests true while nothing has failed, so later failures are dropped but their icons are
    // still tried.
    if (!written && first) first = std::move(written);
  }
  return first;
}

}  // namespace zor
