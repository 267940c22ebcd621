#pragma once
#include <string>
#include <string_view>

namespace zor {

// MD5 as 32 lower-case hexadecimal digits: the digest text of game files and DOS programs.
std::string md5_hex(std::string_view bytes);

}  // namespace zor
