/*
 * Builds Windows command lines by quoting each argument that needs it and joining the results with
 * spaces.
 */
#include "platform/win32/command_line.hpp"

namespace zor::platform::win32 {

std::wstring quote_argument(const std::wstring& arg) {
  // An empty argument still gets a pair of quotes, or it would vanish from the line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Backslashes are special only before a quote: there they are doubled and one more escapes
      // the quote, so one backslash and a quote become three backslashes and a quote.
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote must be doubled or they would escape it.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring build_command_line(const std::wstring& program, const std::vector<std::wstring>& args) {
  std::wstring line = quote_argument(program);
  for (const auto& a : args) {
    line += L' ';
    line += quote_argument(a);
  }
  return line;
}

}  // namespace zor::platform::win32
