// Writes the table of accepted digests from a genuine 2.22 copy, for a release build:
//   zor_digest_table OUTPUT COPY [MORE...]
// COPY is the game's folder (or one above it) or a .zip of it, read exactly as the launcher reads
// a player's copy; it gives all 29 files. Each MORE is another copy or a lone GAME.EXE whose
// digest joins the accepted GAME.EXE list. The table is written only when complete (GAME.EXE
// with 12 different digests). Pass it to the build with -DZOR_DIGEST_TABLE=OUTPUT.
#include <cstdio>
#include <string>
#include <vector>

#include "game/copy_readers.hpp"
#include "digest_table_writer.hpp"

namespace {

using namespace zor;

Result<std::string> game_exe_of(const platform::Path& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec) && equals_ignoring_ascii_case(platform::display(path.filename()), "GAME.EXE"))
    return read_file_bounded(path, MAX_GAME_FILE_SIZE);
  auto copy = read_game_copy(path);
  if (!copy) return fail(copy.error());
  const auto found = copy->find("GAME.EXE");
  if (found == copy->end()) return fail("no GAME.EXE in it");
  return found->second;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = platform::command_line_args(argc, argv);
  if (args.size() < 2) {
    std::fputs("usage: zor_digest_table OUTPUT COPY [MORE_COPIES_OR_GAME_EXE...]\n", stderr);
    return 2;
  }
  auto copy = read_game_copy(platform::Path(args[1]));
  if (!copy) {
    std::fprintf(stderr, "zor_digest_table: %s: %s\n", platform::display_os(args[1]).c_str(), copy.error().c_str());
    return 1;
  }
  std::vector<std::string> more;
  for (std::size_t i = 2; i < args.size(); ++i) {
    auto exe = game_exe_of(platform::Path(args[i]));
    if (!exe) {
      std::fprintf(stderr, "zor_digest_table: %s: %s\n", platform::display_os(args[i]).c_str(), exe.error().c_str());
      return 1;
    }
    more.push_back(std::move(*exe));
  }
  auto table = tools::digest_table_for(*copy, more);
  if (!table) {
    std::fprintf(stderr, "zor_digest_table: %s\n", table.error().c_str());
    return 1;
  }
  if (auto w = platform::write_file(platform::Path(args[0]), *table); !w) {
    std::fprintf(stderr, "zor_digest_table: %s: %s\n", platform::display_os(args[0]).c_str(), w.error().c_str());
    return 1;
  }
  return 0;
}
