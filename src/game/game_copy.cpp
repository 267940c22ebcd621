/*
 * Checks the stored copy file by file, stopping at the first one missing; a failed lookup counts
 * as missing.
 */
#include "game/game_copy.hpp"

namespace zor {

bool game_copy_present(const platform::Path& data_dir) {
  const auto folder = original_dir(data_dir);
  return std::ranges::all_of(STORED_FILES, [&](std::string_view name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / platform::path_from_utf8(name), ec);
  });
}

}  // namespace zor
