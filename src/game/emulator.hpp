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
  // Classic DOSBox ends with code 0 after its own failures too; its log then says so.
  bool classic = false;
  platform::Path log = {};
};

// zor.conf for one run: the picture and full-screen settings, the "game" folder mounted as X:
// and the command (ZORRUN.BAT to play, ZORSETUP for setup). Refused when the folder's path holds
// a double quote or a line break, which would end the quoted path and add commands of its own.
// The end both dialects share: the modem on the first serial port, XMS, EMS and UMB, and the
// start-up script (the "game" folder as X:, then ZORRUN.BAT or ZORSETUP, then exit).
std::string modem_dos_and_start_up(std::string_view mount_path, bool setup);

[[nodiscard]] Result<std::string> emulator_config(const Settings& settings, const platform::Path& game_root,
                                                  bool setup);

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
// arguments of a Flatpak made for the data folder of the moment. On success the new process is
// held (one still held is let go).
[[nodiscard]] StatusMessage run_emulator(GameContext& game, std::optional<EmulatorProcess>& held, bool setup,
                                         std::optional<DosboxDialect> dialect_now = std::nullopt);

// Looks at a held emulator without waiting. Nothing while none is held or it still runs; once it
// has ended (or the question fails) the record is emptied and the message says how it ended: a
// classic DOSBox whose log ends with "Exit to error:" failed whatever its exit code.
[[nodiscard]] std::optional<StatusMessage> poll_emulator(std::optional<EmulatorProcess>& held);

// The "Exit to error:" line among the last lines of classic DOSBox's log, if there is one.
std::optional<std::string> classic_exit_error(std::string_view log);

}  // namespace zor
