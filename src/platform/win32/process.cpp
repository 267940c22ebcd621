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

std::uint32_t own_process_id() { return ::GetCurrentProcessId(); }

bool process_alive(std::uint32_t id) {
  if (id == 0) return false;  // the idle process, never a program
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  // Only a free id fails as an invalid parameter; a protected process that exists is refused.
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  // A process object outlives its program while handles to it stay open; an ended program that
  // returned STILL_ACTIVE as its exit code reads as running.
  const bool running = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

}  // namespace zor::platform
