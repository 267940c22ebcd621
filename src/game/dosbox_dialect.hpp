#pragma once
// Which DOSBox the launcher drives, and the configuration and command line each one takes.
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

// The configuration for one run in the dialect's words, and the file it goes into. Staging
// before 0.83 knows `window_size` and `shader` by older names, and before 0.82 `cpu_cycles`.
[[nodiscard]] Result<std::string> dialect_config(const DosboxDialect& dialect, const Settings& settings,
                                                 const platform::Path& game_root, bool setup);
platform::Path dialect_config_path(const DosboxDialect& dialect, const platform::Path& data_dir);

// DOSBox's own arguments for that configuration file.
std::vector<platform::OsString> dialect_args(const DosboxDialect& dialect, const platform::Path& config_path);

}  // namespace zor
