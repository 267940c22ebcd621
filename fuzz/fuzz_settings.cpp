// Any bytes as settings.json: a record always comes out, and saving it then loading it again
// gives the same record, in memory and through the file.
#include "fuzz_support.hpp"
#include "core/settings.hpp"

using namespace zor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const Settings read = parse_settings(text);
  const std::string saved = format_settings(read);
  ZOR_FUZZ_CHECK(parse_settings(saved) == read);

  // Through the file as well, for records that hold something read: a file the reader refused
  // would only repeat the defaults, at the cost of two file writes per input.
  if (read == Settings{}) return 0;
  const platform::Path& dir = fuzz::scratch_folder();
  ZOR_FUZZ_CHECK(platform::write_file(dir / "settings.json", text).has_value());
  ZOR_FUZZ_CHECK(load_settings(dir) == read);
  ZOR_FUZZ_CHECK(save_settings(dir, read).has_value());
  ZOR_FUZZ_CHECK(platform::read_file(dir / "settings.json") == saved);
  ZOR_FUZZ_CHECK(load_settings(dir) == read);
  return 0;
}
