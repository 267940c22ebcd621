#pragma once
// File systems of the tests' own making: a small one that runs out of space, and read-only
// views of folders. Linux only. They live in a private mount namespace that the test program
// enters before any test runs, so nothing of them is seen outside the process and they vanish
// with it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "support/temp_dir.hpp"

namespace zor::test {

// Enters a private mount namespace (with a user namespace of its own when not running as
// root) and makes every mount in it private. Call first thing in main(), while the process
// still has a single thread; a failure is kept for mounts_unavailable().
void enter_private_mounts();

// Why this machine lets the tests mount nothing, or nothing when it does.
std::optional<std::string> mounts_unavailable();

// A size-limited tmpfs on a fresh temporary folder, unmounted and removed at the end.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::uint64_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  const platform::Path& path() const { return dir_.path(); }
  platform::Path operator/(std::string_view utf8) const { return dir_ / utf8; }

  std::uint64_t free_bytes() const;
  // Takes space with a filler file at the top of the file system until only `bytes` (in whole
  // blocks) stay free; replaces an earlier filler.
  void leave_free(std::uint64_t bytes);
  // Gives the filler's space back.
  void unfill();
  // Remounts the whole file system read-only or writable.
  void set_read_only(bool read_only);

 private:
  platform::Path filler() const { return dir_ / ".filler"; }
  TempDir dir_;
  std::string options_;
  bool mounted_ = false;
};

// A folder made read-only in place (a read-only bind mount onto itself) while the object lives.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(platform::Path folder);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  platform::Path folder_;
  bool mounted_ = false;
};

}  // namespace zor::test

// Skips the test, saying why, where the machine allows no mounts.
#define ZOR_REQUIRE_MOUNTS()                                          \
  if (const auto why_not = ::zor::test::mounts_unavailable(); why_not) \
  GTEST_SKIP() << *why_not
