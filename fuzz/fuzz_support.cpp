/*
 * Gives the fuzz targets their common ground: cutting an input into pieces, a private folder on
 * disk and a snapshot of what lies in it. A target typically writes below scratch_folder(), runs
 * the code under test and compares tree() with what it expects. Failures, including those of these
 * helpers, end in property_broken, which aborts; the scratch folder is then left behind, because
 * abort runs no static destructors.
 */
#include "fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <random>

#include <fmt/format.h>

namespace zor::fuzz {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path path;
  Scratch() {
    std::random_device random;
    std::error_code ec;
    path = fs::temp_directory_path(ec) / fmt::format("zor-fuzz-{:08x}{:08x}", random(), random());
    fs::create_directories(path, ec);
    if (ec) property_broken("the scratch folder can be made", __FILE__, __LINE__);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

void property_broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\n%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}

std::vector<std::string_view> split_input(std::string_view input, char separator, std::size_t pieces) {
  std::vector<std::string_view> out;
  // Leaves the last piece for the remainder: "a,b,c,d" cut at ',' into 3 gives "a", "b" and "c,d".
  while (out.size() + 1 < pieces) {
    const auto at = input.find(separator);
    out.push_back(input.substr(0, at));
    input = at == std::string_view::npos ? std::string_view() : input.substr(at + 1);
  }
  out.push_back(input);
  return out;
}

const platform::Path& scratch_folder() {
  static const Scratch scratch;
  return scratch.path;
}

std::map<std::string, std::string> tree(const platform::Path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string relative = platform::display(it->path().lexically_relative(root));
    std::error_code kind_ec;
    // Links are tested first because is_directory follows them and would report a link to a folder
    // as a folder.
    if (it->is_symlink(kind_ec)) {
      out[relative + "@"] = platform::display(fs::read_symlink(it->path(), kind_ec));
    } else if (it->is_directory(kind_ec)) {
      out[relative + "/"] = "";
    } else {
      auto content = platform::read_file(it->path());
      out[relative] = content ? *content : "<unreadable>";
    }
  }
  // A walk that broke off would give a partial snapshot, so it counts as a failure.
  ZOR_FUZZ_CHECK(!ec);
  return out;
}

}  // namespace zor::fuzz
