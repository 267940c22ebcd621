#pragma once
// Inside the Win32 side: starting cmd with a command line of its own.
#include <string_view>

#include "platform/platform.hpp"

namespace zor::platform {

// Starts a program without waiting and without a console window. `command_tail` follows the
// quoted program on the command line exactly as given, because cmd parses its own line; the
// variable `env_name` is set to `env_value` for the child alone.
[[nodiscard]] Status start_with_command_tail(const Path& program, const OsString& command_tail,
                                             std::string_view env_name, const OsString& env_value);

}  // namespace zor::platform
