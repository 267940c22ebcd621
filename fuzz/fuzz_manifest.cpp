// Any bytes as a verified manifest text, read with each magic line. Whatever is accepted keeps
// the format's promises, and printing it back in the file format parses to the same manifest.
#include <algorithm>

#include "fuzz_support.hpp"
#include "update/manifest.hpp"
#include "core/version.hpp"

using namespace zor;

namespace {

bool is_digest(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A name that can only ever stand for a file directly below the release folder.
bool stays_in_folder(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.find_first_of("/\\: \n\r") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  for (const std::string_view magic : {LAUNCHER_MAGIC, HALL_MAGIC}) {
    const auto manifest = parse_manifest(text, magic);
    if (!manifest) continue;
    ZOR_FUZZ_CHECK(text.starts_with(magic) && text.ends_with('\n'));
    ZOR_FUZZ_CHECK(parse_version(manifest->version).has_value());
    ZOR_FUZZ_CHECK(!manifest->files.empty());
    for (const ManifestEntry& entry : manifest->files) {
      ZOR_FUZZ_CHECK(stays_in_folder(entry.name));
      ZOR_FUZZ_CHECK(is_digest(entry.sha256));
      ZOR_FUZZ_CHECK(magic == LAUNCHER_MAGIC || entry.platform.empty());
    }
    const std::string printed = format_manifest(*manifest, magic);
    ZOR_FUZZ_CHECK(parse_manifest(printed, magic) == manifest);
    // Sizes come back without a "+" or leading zeros; nothing else changes.
    ZOR_FUZZ_CHECK(printed.size() <= text.size());
  }
  return 0;
}
