/*
 * Turns error codes into readable messages and converts text between UTF-8 and Windows' UTF-16.
 * System messages pass through the same UTF-16 decoder as displayed paths, and path_from_utf8
 * builds on os_from_utf8.
 */
#include <windows.h>

#include <fmt/format.h>

#include "platform/platform.hpp"
#include "platform/utf8.hpp"

namespace zor::platform {

std::string os_error_text(int code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and writes its address through the cast
  // pointer, so it must go back through LocalFree. IGNORE_INSERTS leaves placeholders such as %1
  // in place, as no arguments are given.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (n > 0 && buffer != nullptr) {
    message = display_os(std::wstring(buffer, n));
    // The system's sentence as it stands, less the line break FormatMessage ends it with.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
      message.pop_back();
  } else {
    message = "Unknown error";
  }
  if (buffer != nullptr) ::LocalFree(buffer);
  return fmt::format("{} (os error {})", message, code);
}

std::string last_os_error_text() { return os_error_text(static_cast<int>(::GetLastError())); }

std::string error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category()) return os_error_text(ec.value());
  // libstdc++ reports some file errors as errno values; keep its wording with the number.
  return fmt::format("{} (os error {})", ec.message(), ec.value());
}

std::string display_os(const OsString& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // A surrogate pair is one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The extra increment steps over the second half.
      utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // Half a pair on its own has no UTF-8 form, so the replacement character takes its place.
      utf8::append(out, 0xFFFD);
    } else {
      utf8::append(out, u);
    }
  }
  return out;
}

std::string display(const Path& path) { return display_os(path.native()); }

OsString os_from_utf8(std::string_view text) {
  const std::string clean = utf8::sanitize(text);
  // MultiByteToWideChar fails on a length of zero, so empty text returns before it.
  if (clean.empty()) return {};
  // This call only measures; the second one fills a string of exactly n units.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, clean.data(), static_cast<int>(clean.size()),
                                      nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, clean.data(), static_cast<int>(clean.size()), out.data(), n);
  return out;
}

Path path_from_utf8(std::string_view text) { return Path(os_from_utf8(text)); }

}  // namespace zor::platform
