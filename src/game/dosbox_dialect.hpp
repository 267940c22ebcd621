#pragma once
// Which DOSBox the launcher drives, and everything one run of it takes in that DOSBox's words:
// the configuration file, the paths as it can read them, the command line, and the failures its
// log tells of.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/payload.hpp"
#include "core/settings.hpp"
#include "core/task.hpp"

namespace zor {

// From what `dosbox --version` printed: "dosbox-staging, version 0.82.0" is Staging 0.82,
// "DOSBox version 0.74-3" classic DOSBox; anything else counts as Staging 0.83.
DosboxDialect dialect_from_version_text(std::string_view text);

// What asking a program which DOSBox it is gave.
struct DialectProbe {
  platform::Path program;                    // the program asked
  std::optional<platform::FileStamp> stamp;  // the program file as it was when asked
  std::optional<DosboxDialect> answer;       // none: it did not start, said nothing or not in time
};

// Runs `program lead... --noprimaryconf --version` (so Staging neither reads nor writes the
// player's own configuration) in a group of its own, with its output and XDG_CONFIG_HOME in
// `scratch`, a folder made for it and removed again. A program still running after `limit`, or
// once `stop` is requested, is stopped with everything it started. No answer gives none.
std::optional<DosboxDialect> probe_dialect(const platform::Path& program, const std::vector<platform::OsString>& lead,
                                           const platform::Path& scratch, const platform::Path& working_dir,
                                           std::chrono::milliseconds limit, StopToken stop = {});

// Asks the runtime's DOSBox, in the data folder (given absolute) with "dosbox-probe" there as
// the scratch folder. Takes copies only, so it runs on a worker thread.
DialectProbe ask_dialect(RuntimePaths runtime, platform::Path data_dir, std::chrono::milliseconds limit,
                         StopToken stop = {});

// Whether the runtime's dialect holds now: known without asking, or answered by the program
// file that is still at its path with the same size and change time.
bool dialect_known(const RuntimePaths& runtime);

// Keeps an answer of the program the runtime names; a probe without one is not kept, so the
// next run asks again. Gives the dialect for a run now: the answer, or the current Staging.
DosboxDialect take_dialect_probe(RuntimePaths& runtime, const DialectProbe& probe);

// ---- the paths DOSBox is given

// Whether DOSBox takes a path's text as it stands, on its command line and in the quoted mount
// line: printable ASCII (DOSBox reads file names as ANSI text) without '"', which would end the
// quotes, and without '%', which expands in the start-up section as in a batch file.
bool dosbox_takes(const platform::Path& path);

// The short form of an existing path, where the system keeps one (platform::short_path). A
// volume may keep none (switched off by policy, often so on a second drive): `no_short_path`.
using ShortPath = std::optional<platform::Path> (*)(const platform::Path&);
inline std::optional<platform::Path> no_short_path(const platform::Path&) { return std::nullopt; }

// The program, the configuration file and the game folder of one run, as DOSBox is given them,
// and the folder it runs in.
struct DosboxPaths {
  platform::Path program;
  platform::Path config;
  platform::Path game;
  platform::Path working_dir;
};

// Each path is given as it stands when DOSBox takes that, else in its short form when DOSBox
// takes that. A program DOSBox cannot take as it stands runs in its own folder (by its short
// form, if it has one): Staging finds its resources there when its own path, as the system hands
// it over, is one it cannot read. When the data folder has neither form, the configuration file
// and the game folder are named from the program's folder where the way from there is one DOSBox
// takes; else (the program on another drive, or the way passing folders DOSBox cannot read)
// DOSBox runs in the data folder and they are named from there: reading its configuration comes
// before finding its resources.
DosboxPaths dosbox_paths(const platform::Path& program, const platform::Path& data_dir, const platform::Path& config_name,
                         ShortPath short_path);

// ---- one run

// The room for DOSBox's window on the screen the launcher is on, in pixels: that monitor's work
// area less the frame the system draws around a window.
struct ScreenRoom {
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenRoom&, const ScreenRoom&) = default;
};

// Classic DOSBox's window where it scales the picture to the window: 1280x960, or the largest
// 4:3 size the room holds when that is less (never below 320x240); without a room, 1280x960.
std::string classic_window_size(std::optional<ScreenRoom> screen);

// zor.conf, the current Staging's configuration for one run: the picture and full-screen
// settings, `game` mounted as X: and the command (ZORRUN.BAT to play, ZORSETUP for setup).
// Refused when the game folder's text holds a double quote or a line break, which would end the
// quoted path and add commands of its own.
[[nodiscard]] Result<std::string> emulator_config(const Settings& settings, const platform::Path& game, bool setup);

// The configuration in the dialect's words. Staging before 0.83 knows `window_size` and
// `shader` by older names, and before 0.82 `cpu_cycles`; classic DOSBox has its own file, whose
// window fits the screen's room (Staging's "large" is measured against the desktop already).
[[nodiscard]] Result<std::string> dialect_config(const DosboxDialect& dialect, const Settings& settings,
                                                 const platform::Path& game, bool setup,
                                                 std::optional<ScreenRoom> screen = std::nullopt);
platform::Path dialect_config_path(const DosboxDialect& dialect, const platform::Path& data_dir);

// DOSBox's own arguments for that configuration file.
std::vector<platform::OsString> dialect_args(const DosboxDialect& dialect, const platform::Path& config);

// Everything one run starts with: the configuration and where it goes, the program, DOSBox's own
// arguments (after any lead of the runtime's) and its working folder, with the paths in forms it
// takes.
struct DosboxStart {
  platform::Path config_file;
  std::string config;
  platform::Path program;
  std::vector<platform::OsString> args;
  platform::Path working_dir;
};
[[nodiscard]] Result<DosboxStart> dosbox_start(const DosboxDialect& dialect, const Settings& settings,
                                               const platform::Path& program, const platform::Path& data_dir,
                                               bool setup, std::optional<ScreenRoom> screen,
                                               ShortPath short_path = platform::short_path);

// The line of a run's dosbox.log that says DOSBox failed, whatever its exit code: Staging's
// "CONFIG: Can't open custom config file", its "MOUNT:" failures and "ABORT:" anywhere in the
// log (without the time stamp before them); classic DOSBox's "Exit to error:" among its last
// lines, where it says why it gave up as it ends.
std::optional<std::string> dosbox_failure(const DosboxDialect& dialect, std::string_view log);

}  // namespace zor
