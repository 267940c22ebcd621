#pragma once
// Running DOSBox for a game or for the setup program, and noticing when it has ended.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "game/game_context.hpp"
#include "core/settings.hpp"
#include "core/status.hpp"
#include "platform/process.hpp"

namespace zor {

// The running emulator the application holds; dropping it lets the emulator run on.
struct EmulatorProcess {
  platform::Process process;
  // Which DOSBox it is: how its log tells of a failure that its exit code hides.
  DosboxDialect dialect = {};
  platform::Path log = {};
  // Where ZORRUN.BAT leaves the Hall program's failure; none for a setup run.
  platform::Path hall_ending = {};
};

// How long DOSBox has to say which one it is.
inline constexpr std::chrono::milliseconds DIALECT_PROBE_LIMIT{3000};

// The data folder as DOSBox is given it: absolute, since it runs there and a relative one would
// be looked up below itself; an empty one is the current folder.
platform::Path absolute_data_dir(const platform::Path& data_dir);

// Looks for DOSBox again when the one found has gone (one installed or removed since start-up
// counts). False when there is none; runtime.emulator_missing then says why.
bool emulator_at_hand(RuntimePaths& runtime);

// Finds DOSBox again when it has gone, prepares the game folder, takes the dialect (the one the
// runtime knows; else `dialect_now` for this run alone; else it asks DOSBox here), writes the
// configuration, empties dosbox.log and starts DOSBox with its output going there, after the
// arguments of a Flatpak made for the data folder of the moment, with every path in a form
// DOSBox takes (and so in the folder `dosbox_paths` gives). An earlier run's ZORRUN.END is
// removed first. On success the new process is held (one still held is let go).
[[nodiscard]] StatusMessage run_emulator(GameContext& game, std::optional<EmulatorProcess>& held, bool setup,
                                         std::optional<DosboxDialect> dialect_now = std::nullopt);

// Looks at a held emulator without waiting. Nothing while none is held or it still runs; once it
// has ended (or the question fails) the record is emptied and the message says how it ended: a
// run whose log says DOSBox failed (the game never started, or DOSBox gave up) is an error
// whatever its exit code, with the line that says why; after a DOSBox that closed normally, a
// failure of the Hall program that ZORRUN.BAT wrote down (the line dropped, the call failed,
// the set-up is wrong) is an error that says what to try. That file goes once read.
[[nodiscard]] std::optional<StatusMessage> poll_emulator(std::optional<EmulatorProcess>& held);

}  // namespace zor
