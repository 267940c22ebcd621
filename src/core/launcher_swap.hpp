#pragma once
// The launcher's self-update swap in the data folder, the whole protocol in one place: the new
// program is written as "ZOR Ascendra.new", the installed one moved aside as "ZOR Ascendra.old",
// the new one moved in; the next start removes the leftovers, or rolls a swap back that died
// between moving the installed program aside and moving the new one in.
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace zor {

// Names in the data folder that carry the program file's ending (".exe" on Windows only).
std::string new_program_name();  // "ZOR Ascendra.new.exe"
std::string old_program_name();  // "ZOR Ascendra.old.exe"

// Called after each file step of the swap with the step's name; returning false stops there,
// as if the launcher died at that point (tests use it to check what the next start finds).
using SwapProbe = std::function<bool(std::string_view step)>;

// Swaps the program in for the installed one, within a fresh "update" work folder. The installed
// program's path, or the system's text; a failed move-in puts the old program back.
[[nodiscard]] Result<platform::Path> swap_in_launcher(const platform::Path& data_dir, std::string_view program,
                                                      const SwapProbe& probe = {});

// At every start: a swap that died with no installed program gets the old one back; then the
// "update" folder, the old program and a new one never moved in go. Nothing happens while
// another launcher's swap runs (its process id names a folder in "update" meanwhile).
void clean_after_self_update(const platform::Path& data_dir);

}  // namespace zor
