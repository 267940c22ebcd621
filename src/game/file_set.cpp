#include "game/file_set.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

#include "game/game_copy.hpp"
#include "platform/in_file.hpp"

namespace zor {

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
  std::string out;
  out.reserve(static_cast<std::size_t>(*size));
  std::vector<char> buffer(1 << 16);
  // The file may grow after the size was taken; the bound holds for what is read.
  for (std::uint64_t offset = 0;;) {
    auto n = file->read_at(offset, buffer);
    if (!n) return fail(n.error());
    if (*n == 0) break;
    offset += *n;
    if (offset > max) return too_large();
    out.append(buffer.data(), *n);
  }
  return out;
}

Status write_file_set(const FileSet& files, const platform::Path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(fmt::format("{}: {}", platform::display(folder), platform::error_text(ec)));
  for (const auto& [name, content] : files) {
    if (auto w = platform::write_file(folder / platform::path_from_utf8(name), content); !w)
      return fail(fmt::format("{}: {}", name, w.error()));
  }
  return {};
}

}  // namespace zor
