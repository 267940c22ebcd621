#pragma once
// The digest table in md5sum form, written from a game copy.
#include <string>
#include <vector>

#include "game/file_set.hpp"
#include "platform/result.hpp"

namespace zor::tools {

// "{digest}  {name}" lines in table order: GAME.EXE of the copy, then the GAME.EXE digests of
// more_game_exes that differ from it, then the copy's 28 .DAX files. Refused unless the result is a
// complete table; the error names what is missing or wrong.
Result<std::string> digest_table_for(const FileSet& copy, const std::vector<std::string>& more_game_exes);

}  // namespace zor::tools
