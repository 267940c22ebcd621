/*
 * Finds programs by name and starts them without a console window. The search goes through the
 * system's own folders and then PATH, and yields a full path for the starters to run. One starter
 * quotes its arguments, waits and returns the exit code; the other passes a raw command tail and
 * one extra environment variable, and returns as soon as the child has started. Both close the
 * process handles they get.
 */
#include "platform/helper_programs.hpp"
#include "platform/win32/command_tail.hpp"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>

#include "platform/win32/command_line.hpp"

namespace zor::platform {
namespace {

std::wstring folder_from(UINT (*query)(LPWSTR, UINT)) {
  std::wstring buffer(MAX_PATH, L'\0');
  const UINT n = query(buffer.data(), static_cast<UINT>(buffer.size()));
  // Windows answers 0 on failure and the size it needs when the buffer is too small; either way
  // the caller gets an empty string and skips the folder.
  if (n == 0 || n >= buffer.size()) return {};
  buffer.resize(n);
  return buffer;
}

// These wrappers have the plain calling convention that folder_from's pointer expects; the API
// functions use another one on 32-bit x86.
UINT system_folder(LPWSTR buffer, UINT size) { return ::GetSystemDirectoryW(buffer, size); }
UINT windows_folder(LPWSTR buffer, UINT size) { return ::GetWindowsDirectoryW(buffer, size); }

bool is_file(const Path& path) {
  std::error_code ec;
  // With an error code the check does not throw on a file system error; it just answers false.
  return std::filesystem::is_regular_file(path, ec);
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towupper(x) == std::towupper(y);
         });
}

// Our environment with `name` set to `value`, as the block CreateProcessW takes: each
// "NAME=value" ends with a zero, and one more zero ends the block.
std::wstring environment_with(const std::wstring& name, const std::wstring& value) {
  std::wstring block;
  if (wchar_t* env = ::GetEnvironmentStringsW(); env != nullptr) {
    for (const wchar_t* entry = env; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      const std::wstring_view text(entry);
      // Names of drive entries ("=C:=C:\dir") start with '='; look for the '=' after it.
      const std::size_t eq = text.find(L'=', 1);
      // Drops the old value, so that the one added at the end is the only one of that name.
      if (eq != std::wstring_view::npos && same_name(text.substr(0, eq), name)) continue;
      block.append(text);
      block.push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(env);
  }
  block += name + L"=" + value;
  block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace

// The first place that has the file wins, so a program in the system folders comes before one of
// the same name on PATH.
Result<Path> find_program(std::string_view name) {
  const std::wstring file = os_from_utf8(name) + L".exe";
  std::vector<Path> places;
  if (auto system = folder_from(system_folder); !system.empty()) {
    places.emplace_back(system);
    places.push_back(Path(system) / L"WindowsPowerShell" / L"v1.0");
  }
  if (auto windows = folder_from(windows_folder); !windows.empty()) places.emplace_back(windows);
  if (auto path_list = get_env("PATH")) {
    std::size_t start = 0;
    // With <= the last entry is handled too: for "A;B" the start goes 0, 2, 4, and 4 is past the
    // size of 3.
    while (start <= path_list->size()) {
      std::size_t end = path_list->find(L';', start);
      if (end == std::wstring::npos) end = path_list->size();
      std::wstring dir = path_list->substr(start, end - start);
      start = end + 1;
      // PATH entries may be wrapped in quotes, which are not part of the folder's name.
      std::erase(dir, L'"');
      // Empty and relative entries are skipped, so the current folder does not decide what is
      // found.
      if (Path(dir).is_absolute()) places.emplace_back(dir);
    }
  }
  for (const Path& place : places)
    if (is_file(place / file)) return place / file;
  return fail(os_error_text(ERROR_FILE_NOT_FOUND));
}

Result<int> run_and_wait(const Path& program, const std::vector<OsString>& args) {
  // Kept in a variable because CreateProcessW may write into the command line it is given.
  std::wstring line = win32::build_command_line(program.native(), args);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &si, &pi))
    return fail(last_os_error_text());
  ::CloseHandle(pi.hThread);
  // A placeholder; both branches below replace it.
  Result<int> result = fail(std::string());
  DWORD code = 0;
  // Waits without a time limit, so the calling thread is held until the program ends.
  if (::WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(pi.hProcess, &code))
    result = fail(last_os_error_text());
  else
    result = static_cast<int>(code);
  ::CloseHandle(pi.hProcess);
  return result;
}

Status start_with_command_tail(const Path& program, const OsString& command_tail,
                               std::string_view env_name, const OsString& env_value) {
  // Only the program is quoted. Quoting the tail as well would change what cmd parses.
  std::wstring line = win32::quote_argument(program.native()) + L" " + command_tail;
  // The block must outlive the CreateProcessW call, and being wide text it needs
  // CREATE_UNICODE_ENVIRONMENT.
  std::wstring env = environment_with(os_from_utf8(env_name), env_value);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, env.data(), nullptr, &si,
                        &pi))
    return fail(last_os_error_text());
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return {};
}

}  // namespace zor::platform
