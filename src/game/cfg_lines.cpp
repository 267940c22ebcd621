/*
 * Splits configuration text into lines, joins lines with DOS line ends and trims white space from
 * values.
 */
#include "game/cfg_lines.hpp"

#include <array>

namespace zor {
namespace {

// The Unicode White_Space characters beyond ASCII, UTF-8 encoded.
constexpr std::array<std::string_view, 19> WIDE_WHITE_SPACE = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

// The range from '\t' to '\r' is codes 9 to 13; unlike std::isspace, this test does not depend on
// the locale.
bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The length of the white space character that text begins (or, from_end, ends) with; 0 if none.
std::size_t white_space_at(std::string_view text, bool from_end) {
  if (text.empty()) return 0;
  if (is_ascii_white_space(from_end ? text.back() : text.front())) return 1;
  for (const std::string_view space : WIDE_WHITE_SPACE)
    if (from_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
  return 0;
}

}  // namespace

// Each pass takes off one whole character, two or three bytes for the wide ones, until that end
// has none. The result is a view into the caller's bytes.
std::string_view trim_white_space(std::string_view text) {
  while (const std::size_t n = white_space_at(text, false)) text.remove_prefix(n);
  while (const std::size_t n = white_space_at(text, true)) text.remove_suffix(n);
  return text;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without an LF after it, a CR at the end of the text stays in the last line.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::string join_dos_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace zor
