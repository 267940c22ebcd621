#pragma once
#include <string>

#include "core/environment.hpp"
#include "platform/platform.hpp"

namespace zor {

// ZOR_DATA unchanged when it exists (even empty or relative); else the local application data
// folder joined with "ZOR Ascendra"; else "ZOR Ascendra" below the current directory.
platform::Path resolve_data_dir(const Environment& env);

// Names in the data folder that carry the program file's ending (".exe" on Windows only).
std::string installed_program_name();   // "ZOR Ascendra.exe"

platform::Path installed_program_path(const platform::Path& data_dir);

platform::Path original_dir(const platform::Path& data_dir);  // data/original: the copy as added
platform::Path game_dir(const platform::Path& data_dir);      // data/game/ZOR: where the game runs

// Both paths canonicalised; two that cannot be resolved count as the same, a resolved and an
// unresolved one as different.
bool same_program(const platform::Path& a, const platform::Path& b);

}  // namespace zor
