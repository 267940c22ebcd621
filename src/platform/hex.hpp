/*
 * Turns bytes into lowercase hex, high nibble first: 0x0A gives "0a", and no bytes give an empty
 * string.
 */
#pragma once
#include <span>
#include <string>

namespace zor {

inline std::string hex_lower(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

}  // namespace zor
