#pragma once
// Running DOSBox for a game or for the setup program, and noticing when it has ended.
#include <chrono>
#include <optional>
#include <string>

#include "game/game_context.hpp"
#include "core/settings.hpp"
#include "core/status.hpp"
#include "platform/process.hpp"

namespace zor {

// The running emulator the application holds; dropping it lets the emulator run on.
struct EmulatorProcess {
  platform::Process process;
};

// zor.conf for one run: the picture and full-screen settings, the "game" folder mounted as X:
// and the command (ZORRUN.BAT to play, ZORSETUP for setup). Refused when the folder's path holds
// a double quote or a line break, which would end the quoted path and add commands of its own.
// The end both dialects share: the modem on the first serial port, XMS, EMS and UMB, and the
// start-up script (the "game" folder as X:, then ZORRUN.BAT or ZORSETUP, then exit).
std::string modem_dos_and_start_up(std::string_view mount_path, bool setup);

Result<std::string> emulator_config(const Settings& settings, const platform::Path& game_root, bool setup);

// How long the first run waits for DOSBox to say which one it is.
inline constexpr std::chrono::milliseconds DIALECT_PROBE_LIMIT{3000};

// Finds DOSBox again when it has gone since start-up, prepares the game folder, asks DOSBox
// which dialect it speaks (once per run of the launcher), writes its configuration, empties
// dosbox.log and starts it with its output going there. On success the new process is held
// (one still held is let go).
StatusMessage run_emulator(GameContext& game, std::optional<EmulatorProcess>& held, bool setup);

// Looks at a held emulator without waiting. Nothing while none is held or it still runs; once it
// has ended (or the question fails) the record is emptied and the message says how it ended.
std::optional<StatusMessage> poll_emulator(std::optional<EmulatorProcess>& held);

}  // namespace zor
