/*
 * Gives tests their scratch folders, whole-file reads and writes, folder snapshots and temporary
 * environment variables. Folders and variables are tied to a scope: the constructor makes the
 * change and the destructor undoes it, even when a failed assertion leaves the test early.
 * Problems are reported as GoogleTest failures where a test depends on the result.
 */
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fmt/format.h>
#include <random>

#include "core/build_constants.hpp"

namespace zor::test {

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view label) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  // The counter separates folders made within one process, the random number those of processes
  // running side by side.
  const auto name = fmt::format("zor-{}-{:08x}-{}", label, rd(), counter++);
  std::error_code ec;
  path_ = fs::temp_directory_path(ec) / platform::path_from_utf8(name);
  fs::create_directories(path_, ec);
  if (ec) ADD_FAILURE() << "cannot make " << platform::display(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests make folders read-only to provoke failures; give write access back first.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // A separate error code, because the loop stops on ec: one entry that refuses the change must
    // not end the walk. Each folder gets its access back before increment descends into it.
    std::error_code perm_ec;
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, perm_ec);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  (void)platform::remove_tree(path_);
}

void write(const platform::Path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  auto r = platform::write_file(path, bytes);
  // ASSERT returns from this function only; the calling test runs on unless it checks for the
  // failure.
  ASSERT_TRUE(r.has_value()) << platform::display(path) << ": " << r.error();
}

std::string read(const platform::Path& path) {
  auto r = platform::read_file(path);
  EXPECT_TRUE(r.has_value()) << platform::display(path) << ": " << (r ? "" : r.error());
  return r.value_or("");
}

// A root that cannot be opened gives an empty map, and an unreadable file gets a marker as its
// content instead of failing the test.
std::map<std::string, std::string> snapshot(const platform::Path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Keys use "/" on every platform, so expectations read the same on both.
    auto rel = platform::display(fs::relative(it->path(), root));
    std::replace(rel.begin(), rel.end(), '\\', '/');
    if (it->is_directory()) {
      out[rel + "/"] = "";
    } else {
      out[rel] = platform::read_file(it->path()).value_or("<unreadable>");
    }
  }
  return out;
}

platform::Path sibling_program(std::string_view name) {
  auto own = platform::own_program_path();
  EXPECT_TRUE(own.has_value());
  return own.value_or(platform::Path()).parent_path() /
         platform::path_from_utf8(std::string(name) + std::string(EXE_SUFFIX));
}

// old_ is read before the variable changes. An empty optional means unset, both for the value
// asked for and for the state to restore.
ScopedEnv::ScopedEnv(std::string_view name, const std::optional<platform::OsString>& value)
    : name_(name), old_(platform::get_env(name)) {
  if (value)
    platform::set_env(name, *value);
  else
    platform::unset_env(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    platform::set_env(name_, *old_);
  else
    platform::unset_env(name_);
}

}  // namespace zor::test
