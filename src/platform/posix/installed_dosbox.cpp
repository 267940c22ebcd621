/*
 * Chooses the DOSBox to run: dosbox-staging from PATH, then the Flatpak app, then plain dosbox.
 * The flag in the returned command is true for the Flatpak case, where the program is flatpak
 * itself and flatpak_run_args supplies the arguments that start the app.
 */
#include "platform/installed_dosbox.hpp"

#include <algorithm>

#include "platform/helper_programs.hpp"

namespace zor::platform {
namespace {

constexpr const char* FLATPAK_APP = "io.github.dosbox-staging";

std::optional<Path> absolute_env_path(std::string_view name) {
  auto value = get_env(name);
  if (!value || value->empty()) return std::nullopt;
  Path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

bool has_flatpak_app() {
  std::vector<Path> roots = {Path("/var/lib/flatpak/app")};
  if (auto data = absolute_env_path("XDG_DATA_HOME"))
    roots.push_back(*data / "flatpak" / "app");
  else if (auto home = absolute_env_path("HOME"))
    roots.push_back(*home / ".local" / "share" / "flatpak" / "app");
  std::error_code ec;
  return std::ranges::any_of(roots, [&](const Path& root) { return std::filesystem::is_directory(root / FLATPAK_APP, ec); });
}

// Compares the texts of the paths without touching the disk. Against /home/a, the path /home/a/b
// gives "b" and is inside, /home/ab gives "../ab" and is not; the folder itself gives "." and
// counts as inside.
bool is_inside(const Path& path, const Path& folder) {
  const Path rel = path.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

Result<DosboxCommand> find_installed_dosbox(const Path&) {
  if (auto staging = find_program("dosbox-staging")) return DosboxCommand{*staging, false};
  if (has_flatpak_app()) {
    if (auto flatpak = find_program("flatpak")) return DosboxCommand{*flatpak, true};
  }
  if (auto classic = find_program("dosbox")) return DosboxCommand{*classic, false};
  return fail("DOSBox isn't installed: install the dosbox-staging or dosbox package, or set ZOR_DOSBOX.");
}

std::vector<OsString> flatpak_run_args(const Path& data_dir) {
  std::vector<OsString> args = {"run"};
  // The sandbox sees the home folder; a data folder elsewhere must be shared with it.
  std::error_code ec;
  Path data = data_dir.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(data_dir, ec);
  if (ec) data = data_dir;
  // Without this, /home/a/x/../../b would pass as inside /home/a, because its relative form starts
  // with "x".
  data = data.lexically_normal();
  const auto home = absolute_env_path("HOME");
  if (!data.empty() && (!home || !is_inside(data, home->lexically_normal())))
    args.push_back("--filesystem=" + data.native());
  // The app's id comes after the options, since flatpak hands whatever follows it to the app.
  args.push_back(FLATPAK_APP);
  return args;
}

}  // namespace zor::platform
