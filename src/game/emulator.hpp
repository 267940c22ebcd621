#pragma once
// Running DOSBox for a game or for the setup program, and noticing when it has ended.
#include <optional>
#include <string>

#include "game/game_context.hpp"
#include "main/settings.hpp"
#include "main/status.hpp"
#include "platform/process.hpp"

namespace zor {

// The running emulator the application holds; dropping it lets the emulator run on.
struct EmulatorProcess {
  platform::Process process;
};

// zor.conf for one run: the picture and full-screen settings, the "game" folder mounted as X:
// and the command (ZORRUN.BAT to play, ZORSETUP for setup). Refused when the folder's path holds
// a double quote or a line break, which would end the quoted path and add commands of its own.
Result<std::string> emulator_config(const Settings& settings, const platform::Path& game_root, bool setup);

// Prepares the game folder, writes zor.conf, empties dosbox.log and starts the emulator with its
// output going there. On success the new process is held (one still held is let go).
StatusMessage run_emulator(GameContext& game, std::optional<EmulatorProcess>& held, bool setup);

// Looks at a held emulator without waiting. Nothing while none is held or it still runs; once it
// has ended (or the question fails) the record is emptied and the message says how it ended.
std::optional<StatusMessage> poll_emulator(std::optional<EmulatorProcess>& held);

}  // namespace zor
