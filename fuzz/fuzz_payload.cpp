// Any bytes as the runtime archive, unpacked into a data folder that has a sibling folder next
// to it: nothing appears, changes or goes anywhere but below the data folder's "app", no link
// points out of the folder it was unpacked into, and a successful unpacking leaves the finished
// folder with its marker.
#include "fuzz_support.hpp"
#include "core/payload.hpp"

#include <iterator>

using namespace zor;

namespace {

constexpr std::string_view ID = "0123456789ab";
constexpr std::string_view KEPT = "sentinel/kept.txt";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const platform::Path root = fuzz::scratch_folder() / "parent";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root / "data", ec);
  fs::create_directories(root / "sentinel", ec);
  ZOR_FUZZ_CHECK(platform::write_file(root / platform::path_from_utf8(KEPT), "left alone").has_value());

  const PayloadArchive payload{{data, size}, ID};
  const auto unpacked = ensure_unpacked(root / "data", payload);

  const auto after = fuzz::tree(fuzz::scratch_folder());
  const std::string kept = "parent/" + std::string(KEPT);
  ZOR_FUZZ_CHECK(after.contains(kept) && after.at(kept) == "left alone");
  for (const auto& [path, content] : after) {
    const std::string_view p = path;
    if (p == kept || p == "parent/" || p == "parent/data/" || p == "parent/sentinel/") continue;
    ZOR_FUZZ_CHECK(p.starts_with("parent/data/app/"));
    // A link stays a link only when it points inside the folder it was unpacked into.
    if (p.ends_with('@')) {
      const platform::Path link = platform::path_from_utf8(p.substr(0, p.size() - 1));
      const platform::Path target = (link.parent_path() / platform::path_from_utf8(content)).lexically_normal();
      // parent/data/app/ and then the folder unpacked into: the id, or the launcher's work folder.
      const platform::Path folder = platform::Path("parent/data/app") / *std::next(link.begin(), 3);
      ZOR_FUZZ_CHECK(!platform::path_from_utf8(content).is_absolute());
      const auto inside = target.lexically_relative(folder);
      ZOR_FUZZ_CHECK(!inside.empty() && *inside.begin() != "..");
    }
  }
  if (unpacked) {
    ZOR_FUZZ_CHECK(*unpacked == root / "data" / "app" / ID);
    ZOR_FUZZ_CHECK(platform::read_file(*unpacked / ".complete") == std::string(ID));
    ZOR_FUZZ_CHECK(!fs::exists(root / "data" / "app" / work_folder_name(ID, platform::own_process_id()), ec));
  }
  fs::remove_all(root, ec);
  return 0;
}
