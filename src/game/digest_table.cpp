/*
 * Parses the digest table while compiling, stops the build if the text is incomplete, and hands
 * out that one parsed table.
 */
#include "game/digest_table.hpp"

#include "game/digest_table_data.hpp"

namespace zor {
namespace {

constexpr DigestTableParse BUILD_TABLE = parse_digest_table(DIGEST_TABLE_TEXT);
static_assert(BUILD_TABLE.problem.empty(),
              "ZOR_DIGEST_TABLE is not a complete table of the 29 files (GAME.EXE with 12 digests)");

}  // namespace

const DigestTable& build_digest_table() { return BUILD_TABLE.table; }

}  // namespace zor
