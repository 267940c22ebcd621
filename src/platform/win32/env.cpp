/*
 * Reads and changes this process's environment and splits its command line. Names arrive as UTF-8
 * and are widened for the wide-character calls; values stay wide throughout.
 */
#include <windows.h>
#include <shellapi.h>

#include "platform/platform.hpp"

namespace zor::platform {

std::optional<OsString> get_env(std::string_view name) {
  const std::wstring wname = os_from_utf8(name);
  ::SetLastError(ERROR_SUCCESS);
  DWORD n = ::GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    // An empty value is a value: it answers 0 without ERROR_ENVVAR_NOT_FOUND.
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return OsString();
  }
  // The first call counts the closing zero and the second does not: for the value ab, n is 3 and
  // then 2.
  std::wstring value(n, L'\0');
  n = ::GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(n);
  return value;
}

// Variable names are case-blind here: libcurl's "http_proxy" already is "HTTP_PROXY".
std::optional<OsString> upper_case_http_proxy() { return std::nullopt; }

void set_env(std::string_view name, const OsString& value) {
  ::SetEnvironmentVariableW(os_from_utf8(name).c_str(), value.c_str());
}

// A null value deletes the variable; an empty string would keep it, with an empty value.
void unset_env(std::string_view name) {
  ::SetEnvironmentVariableW(os_from_utf8(name).c_str(), nullptr);
}

// Ignores the narrow arguments and splits the wide line instead. The program's name at index 0 is
// left out, and a failed split gives an empty list.
std::vector<OsString> command_line_args(int, char**) {
  std::vector<OsString> args;
  int count = 0;
  wchar_t** list = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (list == nullptr) return args;
  for (int i = 1; i < count; ++i) args.emplace_back(list[i]);
  ::LocalFree(list);
  return args;
}

}  // namespace zor::platform
