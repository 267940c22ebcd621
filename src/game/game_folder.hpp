#pragma once
// Bringing the game folder into the state the game and the project's DOS programs need:
// the DOS programs, ZORRUN.BAT, and the launcher's lines of GAME.CFG and ZOR.CFG.
#include <string>
#include <string_view>

#include "game/game_context.hpp"
#include "platform/result.hpp"

namespace zor {

// Where ZORRUN.BAT leaves the Hall program's failure for the launcher: DOSBox ends with 0
// whatever the program's code was.
inline constexpr std::string_view HALL_ENDING_FILE = "ZORRUN.END";

// Runs the Hall program again while it ends with exit code 6; codes 1 (the line dropped), 2 (the
// call failed) and 3 (the set-up is wrong) it writes into ZORRUN.END. Each ECHO is reached by a
// GOTO of its own, because DOSBox opens a line's redirection even when its IF is false.
inline constexpr std::string_view ZORRUN_BAT =
    "@ECHO OFF\r\n:AGAIN\r\nZOR\r\nIF ERRORLEVEL 7 GOTO END\r\nIF ERRORLEVEL 6 GOTO AGAIN\r\n"
    "IF ERRORLEVEL 4 GOTO END\r\nIF ERRORLEVEL 3 GOTO SETUP\r\nIF ERRORLEVEL 2 GOTO NOCALL\r\n"
    "IF ERRORLEVEL 1 GOTO DROPPED\r\nGOTO END\r\n"
    ":SETUP\r\nECHO 3 >ZORRUN.END\r\nGOTO END\r\n:NOCALL\r\nECHO 2 >ZORRUN.END\r\nGOTO END\r\n"
    ":DROPPED\r\nECHO 1 >ZORRUN.END\r\n:END\r\n";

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
