#pragma once
// The digests of the genuine 2.22 files. The table is build data: a text in md5sum form
// ("{digest}  {name}" per line) chosen by the build setting ZOR_DIGEST_TABLE, checked while
// compiling, so a build never carries a table with a name missing or a digest misspelt.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "game/game_copy.hpp"

namespace zor {

inline constexpr std::size_t GAME_EXE_DIGESTS = 12;

struct DigestTableEntry {
  std::string_view name;
  std::array<std::string_view, GAME_EXE_DIGESTS> digests{};
  std::size_t count = 0;

  constexpr std::span<const std::string_view> accepted() const { return {digests.data(), count}; }
};

// One entry per required file, in the order of REQUIRED_FILES.
using DigestTable = std::array<DigestTableEntry, REQUIRED_FILES.size()>;

struct DigestTableParse {
  DigestTable table{};
  std::string_view problem;  // empty when the text is a complete table
  std::size_t line = 0;      // where the problem is (1-based), 0 for the whole text
};

namespace digest_table_detail {

constexpr bool is_digest(std::string_view s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

constexpr std::size_t required_index(std::string_view name) {
  for (std::size_t i = 0; i < REQUIRED_FILES.size(); ++i)
    if (REQUIRED_FILES[i] == name) return i;
  return REQUIRED_FILES.size();
}

}  // namespace digest_table_detail

// Lines "{32 lower-case hex digits}  {NAME}" (or " *{NAME}", md5sum's binary mark), LF or CRLF,
// blank lines ignored. Complete means: every required name, GAME.EXE with 12 different
// digests and every other name with exactly one.
constexpr DigestTableParse parse_digest_table(std::string_view text) {
  using namespace digest_table_detail;
  DigestTableParse out;
  for (std::size_t i = 0; i < REQUIRED_FILES.size(); ++i) out.table[i].name = REQUIRED_FILES[i];
  std::size_t line_no = 0;
  while (!text.empty()) {
    ++line_no;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.size() < 35 || !is_digest(line.substr(0, 32)) || line[32] != ' ' ||
        (line[33] != ' ' && line[33] != '*')) {
      out.problem = "not a line of the form \"{digest}  {name}\"";
      out.line = line_no;
      return out;
    }
    const std::size_t index = required_index(line.substr(34));
    if (index == REQUIRED_FILES.size()) {
      out.problem = "not a required file name";
      out.line = line_no;
      return out;
    }
    DigestTableEntry& entry = out.table[index];
    const std::size_t limit = index == 0 ? GAME_EXE_DIGESTS : 1;
    for (std::size_t k = 0; k < entry.count; ++k) {
      if (entry.digests[k] == line.substr(0, 32)) {
        out.problem = "the same digest twice";
        out.line = line_no;
        return out;
      }
    }
    if (entry.count == limit) {
      out.problem = index == 0 ? "more than 12 digests for GAME.EXE" : "a second digest for a .DAX file";
      out.line = line_no;
      return out;
    }
    entry.digests[entry.count++] = line.substr(0, 32);
  }
  for (std::size_t i = 0; i < REQUIRED_FILES.size(); ++i) {
    const std::size_t want = i == 0 ? GAME_EXE_DIGESTS : 1;
    if (out.table[i].count != want) {
      out.problem = i == 0 ? "GAME.EXE needs 12 digests" : "a required file has no digest";
      return out;
    }
  }
  return out;
}

// The table this build was made with.
const DigestTable& build_digest_table();

}  // namespace zor
