/*
 * Checks, repairs and writes UTF-8. A strict step measures the sequence at the front of the
 * remaining bytes; validation stops at the first ill-formed one, while the repairing pass puts a
 * replacement character there and goes on.
 */
#include "platform/utf8.hpp"

#include <cstdint>

namespace zor::utf8 {
namespace {

// Length of the well-formed sequence at the start of `s`, or 0 when it is ill-formed; `bad`
// receives how many bytes make up the maximal ill-formed subpart to replace.
std::size_t sequence_length(std::string_view s, std::size_t& bad) {
  // Reads the first byte unchecked, so `s` must not be empty; both callers loop only while bytes
  // remain.
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  // Only the second byte can have a narrower range: after E0 it starts at A0 (no overlongs), after
  // ED it ends at 9F (no surrogates), after F4 at 8F (nothing above U+10FFFF).
  std::uint8_t lo = 0x80;
  std::uint8_t hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= s.size()) return 0;
    const auto b = static_cast<std::uint8_t>(s[i]);
    const std::uint8_t l = i == 1 ? lo : 0x80;
    const std::uint8_t h = i == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // E2 82 41 fails at 41 with `bad` at 2, so sanitize replaces E2 82 once and then reads 41 as a
    // letter of its own.
    bad = i + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    const std::size_t n = sequence_length(bytes.substr(i), bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string sanitize(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    const std::size_t n = sequence_length(bytes.substr(i), bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC comes out here as E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace zor::utf8
