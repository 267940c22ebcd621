// Three version texts, one per line of the input: is_newer is a strict order over what
// parse_version reads, and parse_version reads only the digits, dots and "+" the format allows.
#include <algorithm>

#include "fuzz_support.hpp"
#include "core/version.hpp"

using namespace zor;

namespace {

// The part before the first "-": numbers with an optional "+", separated by single dots.
bool looks_like_version(std::string_view text) {
  text = text.substr(0, text.find('-'));
  for (;;) {
    const auto dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    if (part.starts_with('+')) part.remove_prefix(1);
    if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

std::string plain_form(const std::vector<std::uint64_t>& parts) {
  std::string out;
  for (const auto part : parts) out += (out.empty() ? "" : ".") + std::to_string(part);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto texts = fuzz::split_input(fuzz::as_text(data, size), '\n', 3);
  const std::string_view a = texts[0], b = texts[1], c = texts[2];

  for (const std::string_view v : texts) {
    const auto parts = parse_version(v);
    ZOR_FUZZ_CHECK(!is_newer(v, v));
    if (parts) ZOR_FUZZ_CHECK(looks_like_version(v));
    if (!parts) continue;
    // The written-out components read back the same and compare equal with the original.
    const std::string plain = plain_form(*parts);
    ZOR_FUZZ_CHECK(parse_version(plain) == parts);
    ZOR_FUZZ_CHECK(!is_newer(v, plain) && !is_newer(plain, v));
  }

  ZOR_FUZZ_CHECK(!(is_newer(a, b) && is_newer(b, a)));
  if (is_newer(a, b) && is_newer(b, c)) ZOR_FUZZ_CHECK(is_newer(a, c));
  if (!parse_version(a)) ZOR_FUZZ_CHECK(!is_newer(a, b));
  if (parse_version(a) && !parse_version(b)) ZOR_FUZZ_CHECK(is_newer(a, b));
  // What follows the first "-" plays no part.
  const std::string tagged = std::string(a) + "-tag";
  ZOR_FUZZ_CHECK(is_newer(tagged, b) == is_newer(a, b) && is_newer(b, tagged) == is_newer(b, a));
  return 0;
}
