#pragma once
// Bringing the game folder into the state the game and the project's DOS programs need:
// the DOS programs, ZORRUN.BAT, and the launcher's lines of GAME.CFG and ZOR.CFG.
#include <string>
#include <string_view>

#include "game/game_context.hpp"
#include "platform/result.hpp"

namespace zor {

// Runs the Hall program again while it ends with exit code 6.
inline constexpr std::string_view ZORRUN_BAT =
    "@ECHO OFF\r\n:AGAIN\r\nZOR\r\nIF ERRORLEVEL 7 GOTO END\r\nIF ERRORLEVEL 6 GOTO AGAIN\r\n:END\r\n";

// The server the Hall program dials: the setting without surrounding white space, up to a line
// feed inside it (trimmed again), or the built-in server when that leaves nothing.
std::string server_address(std::string_view setting);

// GAME.CFG from its current text: the game's lines kept when line 1 says 2.22 and there are at
// least 10 lines, else the default 10; line 6 always the game's path X:\ZOR\. The game's lines
// keep their bytes, whatever code page they are in.
std::string game_cfg_text(std::string_view existing);

// ZOR.CFG from its current text: the launcher's four keys (PORT, CONNECT, PHONE, SPEED) removed
// wherever they stand and written last; every other line kept in place, byte for byte.
std::string zor_cfg_text(std::string_view existing, std::string_view server);

// First the stored files the game folder lacks come back from "original" (the folder made if
// it has gone); files that are there stay as they are. Plain mode leaves alone a DOS program that the player or a newer Hall-program update changed,
// unless a program of that update has gone: then the launcher's copies replace the update's and
// dos_version is the launcher's again. Forced mode (import, repair) always puts them back. Files
// whose text would not change are not written. The programs in place are handed back in
// `game.placed` as soon as they are, for the launcher to record.
[[nodiscard]] Status prepare_game_folder(GameContext& game, bool forced);

}  // namespace zor
