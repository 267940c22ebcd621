/*
 * Builds the table as text from MD5 digests and returns it only after the table's own parser
 * accepts it, so the rules for a complete table stay in that parser.
 */
#include "digest_table_writer.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "core/digest.hpp"
#include "game/digest_table.hpp"

namespace zor::tools {

Result<std::string> digest_table_for(const FileSet& copy, const std::vector<std::string>& more_game_exes) {
  std::vector<std::string> game_exe_digests;
  const auto own = copy.find("GAME.EXE");
  if (own == copy.end()) return fail("the copy has no GAME.EXE");
  game_exe_digests.push_back(md5_hex(own->second));
  for (const auto& exe : more_game_exes) {
    std::string digest = md5_hex(exe);
    // Duplicates are dropped, including those equal to the copy's own GAME.EXE: own A with more A,
    // B, B leaves A, B.
    if (std::ranges::find(game_exe_digests, digest) == game_exe_digests.end())
      game_exe_digests.push_back(std::move(digest));
  }
  std::string text;
  for (const auto& digest : game_exe_digests) text += fmt::format("{}  GAME.EXE\n", digest);
  // Starts at 1 because the GAME.EXE lines are already written above.
  for (std::size_t i = 1; i < REQUIRED_FILES.size(); ++i) {
    const auto found = copy.find(std::string(REQUIRED_FILES[i]));
    if (found == copy.end()) return fail(fmt::format("the copy has no {}", REQUIRED_FILES[i]));
    text += fmt::format("{}  {}\n", md5_hex(found->second), REQUIRED_FILES[i]);
  }
  const auto parsed = parse_digest_table(text);
  if (!parsed.problem.empty())
    return fail(fmt::format("{} ({} different GAME.EXE digests given)", parsed.problem, game_exe_digests.size()));
  return text;
}

}  // namespace zor::tools
