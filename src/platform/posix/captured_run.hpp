#pragma once
// Inside the POSIX side: running a helper program with its output collected.
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace zor::platform {

// Runs a program to its end with its standard output collected; its input is the null device
// and its errors go where ours go (the file choosers print the chosen path).
struct CapturedRun {
  int exit_code = 0;
  std::string output;
};
[[nodiscard]] Result<CapturedRun> run_and_capture(const Path& program, const std::vector<OsString>& args);

}  // namespace zor::platform
