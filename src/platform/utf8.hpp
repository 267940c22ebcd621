#pragma once
// Portable text helpers shared by both platform sides and by the readers of outside text.
#include <string>
#include <string_view>

namespace zor::utf8 {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid(std::string_view bytes);
// The bytes with every ill-formed sequence replaced by U+FFFD (one per maximal bad subpart).
std::string sanitize(std::string_view bytes);
// Append one code point as UTF-8.
void append(std::string& out, char32_t code_point);

}  // namespace zor::utf8
