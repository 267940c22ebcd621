#pragma once
// A game copy held in memory, and the name rules it follows.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace zor {

// Upper-case file name -> whole content, in byte order of the names. Only known names.
using FileSet = std::map<std::string, std::string>;

// No genuine game file comes near this; anything larger is refused before it is read.
inline constexpr std::uint64_t MAX_GAME_FILE_SIZE = 64ull << 20;

std::string ascii_upper(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
// One of the 29 required names or DISK.1, compared byte for byte (give it upper case).
bool is_known_name(std::string_view upper_name);

// A whole file, refused when it holds more than max bytes; only up to max bytes are ever held.
// The error is the system error text, or says the file is too large.
[[nodiscard]] Result<std::string> read_file_bounded(const platform::Path& path, std::uint64_t max);

// Creates the folder with its parents and writes every file under its name, replacing files
// of the same name one by one (platform::replace_file). Stops at the first failure: "{folder}: {error}"
// or "{name}: {error}".
[[nodiscard]] Status write_file_set(const FileSet& files, const platform::Path& folder);

}  // namespace zor
