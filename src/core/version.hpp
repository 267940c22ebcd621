#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zor {

// An unsigned 64-bit decimal number; a single leading "+" is tolerated, nothing else (no blanks,
// no sign "-", no overflow).
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);

// The numeric components of a version text: the part before the first "-", split at ".".
// Empty when the text is not a version.
std::optional<std::vector<std::uint64_t>> parse_version(std::string_view text);

// True when a is newer than b. An unreadable a is never newer; any readable a is newer than an
// unreadable b. Missing trailing components count as zero.
bool is_newer(std::string_view a, std::string_view b);

}  // namespace zor
