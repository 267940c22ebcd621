#pragma once
// The system's own programs the launcher starts for its work: PowerShell, cmd and explorer on
// Windows; sh, xdg-open and the file choosers on Linux.
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace zor::platform {

// Where the system keeps a program, by bare name ("powershell", "xdg-open"). Windows looks in
// its system folders (PowerShell's own included) before PATH and adds ".exe"; POSIX looks in
// PATH. Relative PATH entries are skipped, so nothing is taken from the current directory.
// The error is the system error text for a missing file.
[[nodiscard]] Result<Path> find_program(std::string_view name);

// Runs a program to its end, its standard streams left as ours and, on Windows, without a
// console window. The exit code, or the system error text when it cannot be started or
// waited for.
[[nodiscard]] Result<int> run_and_wait(const Path& program, const std::vector<OsString>& args);


}  // namespace zor::platform
