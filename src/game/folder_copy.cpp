#include <fmt/format.h>

#include "game/copy_readers.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

constexpr int SEARCH_DEPTH = 3;
constexpr std::string_view NOT_FOUND = "No GAME.EXE in that folder (or the folders inside it).";

#ifdef __GLIBCXX__
// libstdc++ lets go of a listing at an entry it cannot read, in the iterator that met it only: a
// copy taken before still holds the listing open and reads on from the entry after.
constexpr bool READS_PAST_A_FAILURE = true;
#else
constexpr bool READS_PAST_A_FAILURE = false;
#endif
// A listing that keeps failing (a dying disk) ends after this many failures in a row.
constexpr int MAX_FAILURES_IN_A_ROW = 16;

// Entries in listing order; those that cannot be read are passed over.
std::vector<fs::path> list_entries(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (const fs::directory_iterator end; it != end;) {
    out.push_back(it->path());
    const fs::directory_iterator holder = it;  // shares the open listing
    int failures = 0;
    while (it.increment(ec), ec) {
      if (!READS_PAST_A_FAILURE || ++failures == MAX_FAILURES_IN_A_ROW) return out;
      it = holder;
    }
  }
  return out;
}

std::optional<fs::path> search(const fs::path& folder, int depth) {
  const auto entries = list_entries(folder);
  for (const auto& entry : entries)
    if (equals_ignoring_ascii_case(platform::display(entry.filename()), "GAME.EXE")) return folder;
  if (depth <= 0) return std::nullopt;
  for (const auto& entry : entries) {
    std::error_code ec;
    if (!fs::is_directory(entry, ec)) continue;
    if (auto found = search(entry, depth - 1)) return found;
  }
  return std::nullopt;
}

}  // namespace

Result<platform::Path> find_game_folder(const platform::Path& folder, int depth) {
  if (auto found = search(folder, depth)) return *found;
  return fail(std::string(NOT_FOUND));
}

Result<FileSet> read_folder_copy(const platform::Path& folder) {
  FileSet files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = ascii_upper(platform::display(it->path().filename()));
    if (!is_known_name(name)) continue;
    std::error_code kind_ec;
    if (!fs::is_regular_file(it->path(), kind_ec)) continue;
    auto content = read_file_bounded(it->path(), MAX_GAME_FILE_SIZE);
    if (!content) return fail(content.error());
    files[name] = std::move(*content);
  }
  if (ec) return fail(platform::error_text(ec));
  return files;
}

Result<FileSet> read_game_copy(const platform::Path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    auto folder = find_game_folder(path, SEARCH_DEPTH);
    if (!folder) return fail(folder.error());
    return read_folder_copy(*folder);
  }
  if (equals_ignoring_ascii_case(platform::display(path.extension()), ".zip")) return read_zip_copy(path);
  return fail("Please pick the game's folder, or a .zip file of it.");
}

}  // namespace zor
