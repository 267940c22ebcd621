/*
 * Reads game files into memory under a size bound, writes a set of them to a folder, and decides
 * which names belong to a copy. is_known_name does not change case itself, so names go through
 * ascii_upper first.
 */
#include "game/file_set.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "game/game_copy.hpp"
#include "platform/in_file.hpp"

namespace zor {

// Bytes outside a to z stay as they are, whatever the locale.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_upper(a) == ascii_upper(b);
}

bool is_known_name(std::string_view upper_name) {
  return upper_name == DISK1_NAME || std::ranges::find(REQUIRED_FILES, upper_name) != REQUIRED_FILES.end();
}

Result<std::string> read_file_bounded(const platform::Path& path, std::uint64_t max) {
  auto file = platform::InFile::open(path);
  if (!file) return fail(file.error());
  auto size = file->size();
  if (!size) return fail(size.error());
  const auto too_large = [&] {
    return fail(fmt::format("{} is far larger than any game file.", platform::display(path)));
  };
  if (*size > max) return too_large();
  // Read straight into the result: no zero-filling and no second copy of a few megabytes.
  std::string out;
  std::string error;
  // The count returned becomes the string's length, so a file that shrank after it was sized gives
  // a shorter result. An error has to leave through `error`, as the callback can only return a
  // length.
  out.resize_and_overwrite(static_cast<std::size_t>(*size), [&](char* data, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      auto r = file->read_at(got, {data + got, n - got});
      if (!r) error = r.error();
      if (!r || *r == 0) break;
      got += *r;
    }
    return got;
  });
  if (!error.empty()) return fail(error);
  // A file that grew after it was sized is read on, still within the bound.
  char tail[4096];
  for (;;) {
    auto r = file->read_at(out.size(), tail);
    if (!r) return fail(r.error());
    if (*r == 0) break;
    // Tested before appending: with a max of 10 and 8 bytes held, a read of 3 is refused.
    if (out.size() + *r > max) return too_large();
    out.append(tail, *r);
  }
  return out;
}

Status write_file_set(const FileSet& files, const platform::Path& folder) {
  if (auto made = platform::create_folders(folder); !made)
    return fail(fmt::format("{}: {}", platform::display(folder), made.error()));
  for (const auto& [name, content] : files) {
    // Files replaced before a failure stay replaced; nothing is rolled back.
    if (auto w = platform::replace_file(folder / platform::path_from_utf8(name), content); !w)
      return fail(fmt::format("{}: {}", name, w.error()));
  }
  return {};
}

}  // namespace zor
