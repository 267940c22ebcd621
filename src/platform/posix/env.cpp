/*
 * Reads and changes the process environment through the C library, copying names into std::string
 * because a string_view need not end in a null byte.
 */
#include <cstdlib>
#include <string>

#include "platform/platform.hpp"

namespace zor::platform {

std::optional<OsString> get_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return OsString(value);
}

std::optional<OsString> upper_case_http_proxy() {
  // A lower-case variable wins even when empty, since get_env returns an empty value as present.
  if (get_env("http_proxy")) return std::nullopt;
  return get_env("HTTP_PROXY");
}

void set_env(std::string_view name, const OsString& value) {
  ::setenv(std::string(name).c_str(), value.c_str(), 1);
}

void unset_env(std::string_view name) { ::unsetenv(std::string(name).c_str()); }

std::vector<OsString> command_line_args(int argc, char** argv) {
  std::vector<OsString> args;
  // Starts at 1 to skip the program name.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace zor::platform
