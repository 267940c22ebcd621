/*
 * Turns the environment and one data folder into the paths the launcher works with. The folder is
 * chosen first, and the other path functions only join fixed names to it. Comparing two programs
 * is different, since both paths must first be resolved by the system.
 */
#include "core/data_folder.hpp"

#include "core/build_constants.hpp"

namespace zor {

platform::Path resolve_data_dir(const Environment& env) {
  if (env.data) return platform::Path(*env.data);
  const auto name = platform::path_from_utf8(DATA_FOLDER_NAME);
  if (auto local = platform::known_folder(platform::KnownFolder::LocalAppData)) return *local / name;
  return platform::Path(".") / name;
}

std::string installed_program_name() { return std::string(INSTALLED_PROGRAM_NAME) + std::string(EXE_SUFFIX); }

platform::Path installed_program_path(const platform::Path& data_dir) {
  return data_dir / platform::path_from_utf8(installed_program_name());
}

bool same_program(const platform::Path& a, const platform::Path& b) {
  const auto ra = platform::canonical(a);
  const auto rb = platform::canonical(b);
  if (!ra && !rb) return true;
  if (!ra || !rb) return false;
  // Compared component by component with both ends given, so a path that is merely the beginning
  // of the other counts as different.
  return std::equal(ra->begin(), ra->end(), rb->begin(), rb->end());
}

platform::Path original_dir(const platform::Path& data_dir) { return data_dir / "original"; }

platform::Path game_dir(const platform::Path& data_dir) { return data_dir / "game" / "ZOR"; }

}  // namespace zor
