// GAME.CFG and ZOR.CFG rewritten from any text (the input up to its first NUL byte) and, for
// ZOR.CFG, any server setting (the rest). The launcher's own lines come out as they must, every line of the
// game's or the player's stays in its place, and a second rewrite changes nothing.
#include <algorithm>
#include <array>

#include "fuzz_support.hpp"
#include "game/cfg_lines.hpp"
#include "game/game_folder.hpp"
#include "core/build_constants.hpp"

using namespace zor;

namespace {

using Lines = std::vector<std::string>;

// Lines as the launcher splits them (a final line feed starts no empty line).
Lines lines_of(std::string_view text) { return split_lines(text); }

// Which characters count as white space is the unit tests' concern; here it is the launcher's rule.
std::string_view trimmed(std::string_view s) { return trim_white_space(s); }

// DOS text: every line ended by carriage return and line feed, nothing after the last one.
bool is_dos_text(std::string_view text) {
  if (!text.ends_with("\r\n")) return false;
  for (auto at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
    if (at == 0 || text[at - 1] != '\r') return false;
  return true;
}

bool is_owned_zor_line(std::string_view line) {
  std::string key(trimmed(line.substr(0, line.find('='))));
  std::transform(key.begin(), key.end(), key.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  return key == "PORT" || key == "CONNECT" || key == "PHONE" || key == "SPEED";
}

void check_game_cfg(std::string_view existing) {
  const std::string out = game_cfg_text(existing);
  ZOR_FUZZ_CHECK(is_dos_text(out));
  const Lines before = lines_of(existing);
  const Lines after = lines_of(out);
  Lines expected = before;
  if (before.size() < 10 || trimmed(before[0]) != "2.22")
    expected = {"2.22", "E", "P", "", "F", "X:\\ZOR\\", "N", "Y", "Y", "4"};
  expected[5] = "X:\\ZOR\\";
  ZOR_FUZZ_CHECK(after == expected);
  ZOR_FUZZ_CHECK(game_cfg_text(out) == out);
}

void check_zor_cfg(std::string_view existing, std::string_view server) {
  const std::string out = zor_cfg_text(existing, server);
  ZOR_FUZZ_CHECK(is_dos_text(out));
  // The setting without surrounding white space, up to a line feed inside it.
  std::string_view address = trimmed(server);
  address = trimmed(address.substr(0, address.find('\n')));
  if (address.empty()) address = DEFAULT_SERVER;
  const std::array<std::string, 4> owned = {"PORT=1", "CONNECT=INTERNET", "PHONE=" + std::string(address),
                                            "SPEED=19200"};
  Lines expected;
  for (auto& line : lines_of(existing))
    if (!is_owned_zor_line(line)) expected.push_back(std::move(line));
  if (expected.empty()) expected.emplace_back("; Grimholt Ascendra - written by the launcher");
  expected.insert(expected.end(), owned.begin(), owned.end());
  ZOR_FUZZ_CHECK(lines_of(out) == expected);
  ZOR_FUZZ_CHECK(zor_cfg_text(out, server) == out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  const auto parts = fuzz::split_input(input, '\0', 2);
  check_game_cfg(parts[0]);
  check_zor_cfg(parts[0], parts[1]);
  return 0;
}
