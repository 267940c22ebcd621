/*
 * Tests the digest table from both ends: the parser that turns lines of digest and file name into
 * a table, and the writer that produces such text from a game copy. The parser cases start from
 * one complete list of lines, vary or damage it, join it into text and check the reported problem
 * and line. The writer case feeds its output back through the parser, so the two have to agree on
 * format and order.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "digest_table_writer.hpp"
#include "core/digest.hpp"
#include "game/digest_table.hpp"
#include "support/temp_dir.hpp"
#include "support/test_paths.hpp"
#include "synthetic_copy.hpp"

namespace zor {
namespace {

std::string digest_of(int n) { return md5_hex(fmt::format("{}", n)); }

// A complete table with made-up digests, as lines, so cases can edit single lines.
std::vector<std::string> complete_lines() {
  std::vector<std::string> lines;
  // The 12 GAME.EXE digests come first, made from 0 to 11. Entry i of REQUIRED_FILES then follows
  // at index 11 + i with the digest of 100 + i, so index 28 gets 128. The line numbers in the
  // refusal cases rest on this layout of 40 lines.
  for (int v = 0; v < 12; ++v) lines.push_back(digest_of(v) + "  GAME.EXE");
  for (std::size_t i = 1; i < REQUIRED_FILES.size(); ++i)
    lines.push_back(fmt::format("{}  {}", digest_of(100 + static_cast<int>(i)), REQUIRED_FILES[i]));
  return lines;
}

std::string join(const std::vector<std::string>& lines, std::string_view end = "\n") {
  std::string text;
  for (const auto& l : lines) text += l + std::string(end);
  return text;
}

TEST(DigestTable, ReadsACompleteTableInEitherLineEndingAndMarkForm) {
  auto lines = complete_lines();
  lines[3].replace(32, 2, " *");  // md5sum's binary-mode mark
  // The empty line falls among the GAME.EXE digests, which must still add up to 12.
  lines.insert(lines.begin() + 5, "");
  for (std::string_view end : {"\n", "\r\n"}) {
    const std::string text = join(lines, end);  // the table views into its text
    const auto parsed = parse_digest_table(text);
    ASSERT_EQ(parsed.problem, "") << "line " << parsed.line;
    EXPECT_EQ(parsed.table[0].name, "GAME.EXE");
    EXPECT_EQ(parsed.table[0].accepted().size(), 12u);
    EXPECT_EQ(parsed.table[0].accepted()[3], digest_of(3));
    EXPECT_EQ(parsed.table[28].name, "WILDCOM.DAX");
    ASSERT_EQ(parsed.table[28].accepted().size(), 1u);
    EXPECT_EQ(parsed.table[28].accepted()[0], digest_of(128));
  }
}

TEST(DigestTable, RefusesIncompleteOrMalformedTables) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> edit;
    std::size_t line;  // 0: about the whole table
  };
  const std::vector<Case> cases = {
      {"upper-case digest", [](auto& l) { l[2][0] = 'A'; }, 3},
      {"one space", [](auto& l) { l[2].erase(32, 1); }, 3},
      {"short digest", [](auto& l) { l[2].erase(0, 1); }, 3},
      {"unknown name", [](auto& l) { l[13] = digest_of(500) + "  ECL4.DAX"; }, 14},
      {"lower-case name", [](auto& l) { l[12] = digest_of(112) + "  8x8d.dax"; }, 13},
      {"13th GAME.EXE digest", [](auto& l) { l.push_back(digest_of(99) + "  GAME.EXE"); }, 41},
      {"11 GAME.EXE digests", [](auto& l) { l.erase(l.begin()); }, 0},
      {"same GAME.EXE digest twice", [](auto& l) { l[1] = l[0]; }, 2},
      {"second .DAX digest", [](auto& l) { l.push_back(digest_of(999) + "  PIC.DAX"); }, 41},
      {"missing .DAX file", [](auto& l) { l.pop_back(); }, 0},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh list, because an edit that adds or erases a line would shift the
    // positions used by the next. An appended line is reported as 41, right after the 40 complete
    // ones; something absent has no line of its own and gives 0.
    auto lines = complete_lines();
    c.edit(lines);
    const std::string text = join(lines);
    const auto parsed = parse_digest_table(text);
    EXPECT_NE(parsed.problem, "") << c.what;
    EXPECT_EQ(parsed.line, c.line) << c.what;
  }
}

TEST(DigestTable, CommittedSyntheticTableMatchesTheGenerator) {
  const auto committed = platform::read_file(platform::path_from_utf8(test::SYNTHETIC_DIGEST_TABLE));
  ASSERT_TRUE(committed.has_value());
  EXPECT_EQ(*committed, tools::synthetic_digest_table())
      << "regenerate data/digests/synthetic.md5 with: zor_synthetic_copy table data/digests/synthetic.md5";
}

TEST(DigestTableWriter, WritesTheCopysDigestsAndRefusesAnIncompleteList) {
  const FileSet copy = tools::make_synthetic_copy({.game_exe_variant = 4});
  std::vector<std::string> variants;
  for (int v = 0; v < 12; ++v) variants.push_back(tools::make_synthetic_copy({.game_exe_variant = v})["GAME.EXE"]);

  // Variant 4 is the copy's own GAME.EXE and stands fifth in the list, so finding it at index 0
  // below shows that the writer moves it to the front.
  auto table = tools::digest_table_for(copy, variants);
  ASSERT_TRUE(table.has_value()) << table.error();
  const auto parsed = parse_digest_table(*table);
  ASSERT_EQ(parsed.problem, "");
  EXPECT_EQ(parsed.table[0].accepted()[0], md5_hex(copy.at("GAME.EXE")));  // the copy's own first
  EXPECT_EQ(parsed.table[21].accepted()[0], md5_hex(copy.at("PIC.DAX")));

  variants.pop_back();
  EXPECT_FALSE(tools::digest_table_for(copy, variants).has_value());
  FileSet partial = copy;
  partial.erase("SKY.DAX");
  // Puts the twelfth variant back, so that the absent SKY.DAX is the only reason left to refuse.
  variants.push_back(tools::make_synthetic_copy({.game_exe_variant = 11})["GAME.EXE"]);
  const auto refused = tools::digest_table_for(partial, variants);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "the copy has no SKY.DAX");
}

}  // namespace
}  // namespace zor
