/*
 * Tells whether a stored copy is complete by looking for its files, without reading what they
 * hold.
 */
#include "game/game_copy.hpp"

namespace zor {

bool game_copy_present(const platform::Path& data_dir) {
  const auto folder = original_dir(data_dir);
  for (auto name : REQUIRED_FILES) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder / platform::path_from_utf8(name), ec)) return false;
  }
  return true;
}

}  // namespace zor
