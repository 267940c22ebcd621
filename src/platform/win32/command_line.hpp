#pragma once
#include <string>
#include <vector>

namespace zor::platform::win32 {

// One argument quoted so that CommandLineToArgvW and the C runtime give it back unchanged.
std::wstring quote_argument(const std::wstring& arg);
// The program, then each argument, quoted and joined by spaces.
std::wstring build_command_line(const std::wstring& program, const std::vector<std::wstring>& args);

}  // namespace zor::platform::win32
