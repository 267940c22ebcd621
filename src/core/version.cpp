/*
 * Orders version texts by number: the comparison parses both texts into lists of components, and
 * one component that the strict decimal reader refuses makes the whole text unreadable.
 */
#include "core/version.hpp"

#include <algorithm>
#include <charconv>

namespace zor {

std::optional<std::uint64_t> parse_decimal_u64(std::string_view part) {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // Reading stops at the first character that is not a digit, so the end check is what refuses
  // "3a".
  if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

std::optional<std::vector<std::uint64_t>> parse_version(std::string_view text) {
  const auto dash = text.find('-');
  if (dash != std::string_view::npos) text = text.substr(0, dash);
  std::vector<std::uint64_t> parts;
  for (;;) {
    const auto dot = text.find('.');
    auto value = parse_decimal_u64(text.substr(0, dot));
    if (!value) return std::nullopt;
    parts.push_back(*value);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

bool is_newer(std::string_view a, std::string_view b) {
  auto va = parse_version(a);
  if (!va) return false;
  auto vb = parse_version(b);
  if (!vb) return true;
  const std::size_t n = std::max(va->size(), vb->size());
  // Equal lengths make "1.2" and "1.2.0" equal; unpadded, the shorter list would count as smaller.
  va->resize(n, 0);
  vb->resize(n, 0);
  return std::lexicographical_compare(vb->begin(), vb->end(), va->begin(), va->end());
}

}  // namespace zor
