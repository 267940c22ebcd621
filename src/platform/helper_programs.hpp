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
Result<Path> find_program(std::string_view name);

// Runs a program to its end, its standard streams left as ours and, on Windows, without a
// console window. The exit code, or the system error text when it cannot be started or
// waited for.
Result<int> run_and_wait(const Path& program, const std::vector<OsString>& args);

#ifndef _WIN32
// Runs a program to its end with its standard output collected; its input is the null device
// and its errors go where ours go (the file choosers print the chosen path).
struct CapturedRun {
  int exit_code = 0;
  std::string output;
};
Result<CapturedRun> run_and_capture(const Path& program, const std::vector<OsString>& args);
#else
// Starts a program without waiting and without a console window. `command_tail` follows the
// quoted program on the command line exactly as given, because cmd parses its own line; the
// variable `env_name` is set to `env_value` for the child alone.
Status start_with_command_tail(const Path& program, const OsString& command_tail,
                               std::string_view env_name, const OsString& env_value);
#endif

}  // namespace zor::platform
