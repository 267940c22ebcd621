/*
 * Starts a program and returns without waiting. Closing the two handles does not end the program;
 * it only gives up the means to watch it.
 */
#include <windows.h>

#include "platform/platform.hpp"
#include "platform/win32/command_line.hpp"

namespace zor::platform {

Status start_detached(const Path& program, const std::vector<OsString>& args) {
  // Must be writable, since CreateProcessW may change it in place.
  std::wstring line = win32::build_command_line(program.native(), args);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
    return fail(last_os_error_text());
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return {};
}

}  // namespace zor::platform
