// Any bytes as a player's .zip file: the reader answers with known files no larger than the
// bound, or with one of its messages, and writes nothing. Memory is bounded by the runner's
// -malloc_limit_mb: an entry over the bound must be refused before anything is allocated for it.
#include "fuzz_support.hpp"
#include "game/copy_readers.hpp"
#include "game/file_set.hpp"

using namespace zor;

namespace {

bool is_reader_message(std::string_view text) {
  return text.starts_with("Can't read that zip: ") || text == "No GAME.EXE in that zip." ||
         (text.starts_with("Can't unpack ") && text.ends_with("unzip it yourself and pick the folder instead."));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::Path& dir = fuzz::scratch_folder();
  const platform::Path file = dir / "copy.zip";
  ZOR_FUZZ_CHECK(platform::write_file(file, fuzz::as_text(data, size)).has_value());
  const auto before = fuzz::tree(dir);

  const auto files = read_zip_copy(file);
  if (files) {
    // The entry that decided the prefix is always read.
    ZOR_FUZZ_CHECK(files->contains("GAME.EXE"));
    for (const auto& [name, content] : *files) {
      ZOR_FUZZ_CHECK(is_known_name(name));
      ZOR_FUZZ_CHECK(content.size() <= MAX_GAME_FILE_SIZE);
    }
  } else {
    ZOR_FUZZ_CHECK(is_reader_message(files.error()));
  }
  ZOR_FUZZ_CHECK(fuzz::tree(dir) == before);
  return 0;
}
