/*
 * Words system error codes as messages and converts paths and system strings to and from UTF-8.
 * Text for display is sanitized, while text coming from UTF-8 is taken over byte for byte.
 */
#include <cerrno>
#include <cstring>
#include <fmt/format.h>

#include "platform/platform.hpp"
#include "platform/utf8.hpp"

namespace zor::platform {

std::string os_error_text(int code) {
  return fmt::format("{} (os error {})", std::strerror(code), code);
}

// Call it right after the failure, since other calls in between may change errno.
std::string last_os_error_text() { return os_error_text(errno); }

std::string error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

std::string display(const Path& path) { return utf8::sanitize(path.native()); }

std::string display_os(const OsString& text) { return utf8::sanitize(text); }

Path path_from_utf8(std::string_view text) { return Path(std::string(text)); }

OsString os_from_utf8(std::string_view text) { return OsString(text); }

}  // namespace zor::platform
