#include "game/game_folder.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <optional>
#include <set>
#include <vector>

#include "core/digest.hpp"
#include "core/dos_programs.hpp"
#include "game/cfg_lines.hpp"
#include "game/file_set.hpp"
#include "game/game_copy.hpp"
#include "core/build_constants.hpp"
#include "core/version.hpp"

namespace zor {
namespace {

// Missing or unreadable counts as empty. The bytes as they are: DOS programs write these files
// in their code page, and the lines the launcher does not own go back unchanged.
std::string read_bytes(const platform::Path& path) { return platform::read_file(path).value_or(std::string()); }

// Written only when the text changes, so that repeated starts leave the file alone; replaced
// whole, so that the player's own lines survive a full disk.
[[nodiscard]] Status write_if_changed(const platform::Path& path, std::string_view old_text, std::string_view new_text) {
  if (old_text == new_text) return {};
  return platform::replace_file(path, new_text);
}

constexpr std::string_view GAME_PATH_LINE = "X:\\ZOR\\";
constexpr std::string_view ZOR_CFG_COMMENT = "; Grimholt Ascendra - written by the launcher";
constexpr std::array<std::string_view, 4> OWNED_KEYS = {"PORT", "CONNECT", "PHONE", "SPEED"};

struct DosProgram {
  std::string name;
  std::string launcher_copy;
  std::string new_digest;
  std::optional<std::string> current;  // the digest of the game folder's file; none when it is missing
};

bool is_missing(const platform::Path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  return !std::filesystem::exists(status);
}

// A program that is there but cannot be read (a virus scanner holds it) is an error for this
// run, not a missing one: that would take an update back. Forced, it is written over anyway.
[[nodiscard]] Result<std::vector<DosProgram>> look_at_dos_programs(const platform::Path& folder, const platform::Path& files_dir,
                                                     bool forced) {
  std::vector<DosProgram> programs;
  for (const auto name_view : DOS_PROGRAMS) {
    DosProgram& p = programs.emplace_back();
    p.name = name_view;
    auto launcher_copy = platform::read_file(files_dir / platform::path_from_utf8(p.name));
    if (!launcher_copy) return fail(fmt::format("{} missing from the launcher: {}", p.name, launcher_copy.error()));
    p.launcher_copy = std::move(*launcher_copy);
    p.new_digest = md5_hex(p.launcher_copy);
    const platform::Path at = folder / platform::path_from_utf8(p.name);
    if (auto bytes = platform::read_file(at))
      p.current = md5_hex(*bytes);
    else if (!forced && !is_missing(at))
      return fail(fmt::format("{}: {}", p.name, bytes.error()));
  }
  return programs;
}

// A program that the launcher recorded with other content than its own copy (an update's) and
// that has gone.
bool updated_program_gone(const std::vector<DosProgram>& programs, const std::map<std::string, std::string>& installed) {
  return std::ranges::any_of(programs, [&](const DosProgram& p) {
    const auto recorded = installed.find(p.name);
    return !p.current && recorded != installed.end() && recorded->second != p.new_digest;
  });
}

// Copies the launcher's DOS programs where plain or forced mode calls for it; records the
// digests of what the folder then holds in the working map.
[[nodiscard]] Status update_dos_programs(const platform::Path& folder, const std::vector<DosProgram>& programs,
                           const std::map<std::string, std::string>& installed, bool newer_installed,
                           bool forced, std::map<std::string, std::string>& working) {
  for (const DosProgram& p : programs) {
    const auto recorded = installed.find(p.name);
    const bool write =
        !p.current || (*p.current != p.new_digest &&
                       (forced || (recorded != installed.end() && !newer_installed && *p.current == recorded->second)));
    if (write) {
      if (auto w = platform::replace_file(folder / platform::path_from_utf8(p.name), p.launcher_copy); !w)
        return fail(fmt::format("{}: {}", p.name, w.error()));
      working[p.name] = p.new_digest;
    } else if (*p.current == p.new_digest) {
      working[p.name] = p.new_digest;
    }
  }
  return {};
}

// Puts back from "original" every stored file that the game folder lacks, making the folder if
// it has gone: an import cut short, or a player's tidying, leaves it part empty. A name counts as
// there in any case, as DOS sees it, and what is there is never written over: changed files are
// the repair's. A file "original" lacks too is not there to put back (PLAY is offered only when
// it holds them all).
[[nodiscard]] Status restore_missing_game_files(const platform::Path& folder, const platform::Path& original) {
  std::set<std::string> present;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec))
    present.insert(ascii_upper(platform::display(it->path().filename())));
  if (ec && ec != std::errc::no_such_file_or_directory)
    return fail(fmt::format("{}: {}", platform::display(folder), platform::error_text(ec)));
  FileSet missing;
  for (const auto name : STORED_FILES) {
    if (present.contains(std::string(name))) continue;
    const platform::Path from = original / platform::path_from_utf8(name);
    auto content = platform::read_file(from);
    if (content)
      missing[std::string(name)] = std::move(*content);
    else if (!is_missing(from))
      return fail(fmt::format("{}: {}", platform::display(from), content.error()));
  }
  return write_file_set(missing, folder);
}

}  // namespace

std::string server_address(std::string_view setting) {
  // The address is one line of ZOR.CFG: a line feed in a hand-edited setting would add a line
  // of its own there, one more copy at every rewrite.
  auto address = trim_white_space(setting);
  address = trim_white_space(address.substr(0, address.find('\n')));
  return std::string(address.empty() ? DEFAULT_SERVER : address);
}

std::string game_cfg_text(std::string_view existing) {
  auto lines = split_lines(existing);
  if (lines.size() < 10 || trim_white_space(lines[0]) != "2.22")
    lines = {"2.22", "E", "P", "", "F", std::string(GAME_PATH_LINE), "N", "Y", "Y", "4"};
  lines[5] = GAME_PATH_LINE;
  return join_dos_lines(lines);
}

std::string zor_cfg_text(std::string_view existing, std::string_view server) {
  std::vector<std::string> kept;
  for (auto& line : split_lines(existing)) {
    const std::string key = ascii_upper(trim_white_space(std::string_view(line).substr(0, line.find('='))));
    if (std::ranges::find(OWNED_KEYS, key) == OWNED_KEYS.end()) kept.push_back(std::move(line));
  }
  if (kept.empty()) kept.emplace_back(ZOR_CFG_COMMENT);
  kept.emplace_back("PORT=1");
  kept.emplace_back("CONNECT=INTERNET");
  kept.push_back(fmt::format("PHONE={}", server_address(server)));
  kept.emplace_back("SPEED=19200");
  return join_dos_lines(kept);
}

Status prepare_game_folder(GameContext& game, bool forced) {
  if (!game.runtime) return fail(game.runtime.error());
  const platform::Path folder = game_dir(game.data_dir);
  const Settings& settings = game.settings;
  if (auto r = restore_missing_game_files(folder, original_dir(game.data_dir)); !r) return r;

  const auto programs = look_at_dos_programs(folder, game.runtime->files, forced);
  if (!programs) return fail(programs.error());
  bool newer_installed = !forced && is_newer(settings.dos_version, BUILTIN_DOS_VERSION);
  // The launcher's copy in place of an update's program would leave two releases side by side:
  // the update's other programs go back too, and the launcher's version is recorded, so the next
  // update check offers the update again.
  if (newer_installed && updated_program_gone(*programs, settings.installed)) newer_installed = false;
  auto working = settings.installed;
  if (auto r = update_dos_programs(folder, *programs, settings.installed, newer_installed, forced, working); !r)
    return r;

  // Written in place: a part left by a full disk is made whole by the next preparation.
  if (auto w = platform::write_file(folder / "ZORRUN.BAT", ZORRUN_BAT); !w) return w;

  game.placed = DosPrograms{std::move(working),
                            newer_installed ? settings.dos_version : std::string(BUILTIN_DOS_VERSION)};

  const platform::Path game_cfg = folder / "GAME.CFG";
  const std::string old_game_cfg = read_bytes(game_cfg);
  if (auto w = write_if_changed(game_cfg, old_game_cfg, game_cfg_text(old_game_cfg)); !w)
    return fail(fmt::format("GAME.CFG: {}", w.error()));

  const platform::Path zor_cfg = folder / "ZOR.CFG";
  const std::string old_zor_cfg = read_bytes(zor_cfg);
  if (auto w = write_if_changed(zor_cfg, old_zor_cfg, zor_cfg_text(old_zor_cfg, settings.server)); !w)
    return fail(fmt::format("ZOR.CFG: {}", w.error()));
  return {};
}

}  // namespace zor
