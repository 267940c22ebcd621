/*
 * Tests the payload archive that is built into this very program. Its id is recomputed from its
 * bytes, and its files are unpacked into a temporary folder and compared with the ones they were
 * packed from. Where the build carries DOSBox, the unpacked program is also started with its
 * output going to a file, and that output is checked.
 */
#include <gtest/gtest.h>
#include <mbedtls/md5.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/build_constants.hpp"
#include "core/payload.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"
#include "support/test_paths.hpp"

namespace zor {
namespace {

TEST(EmbeddedPayload, IdIsTheDigestPrefixAndFilesUnpack) {
  const PayloadArchive payload = embedded_payload();
  ASSERT_GT(payload.bytes.size(), 0u);
  unsigned char digest[16];
  ASSERT_EQ(mbedtls_md5_ret(payload.bytes.data(), payload.bytes.size(), digest), 0);
  std::string hex;
  // The two-digit format keeps leading zeros: byte 0x0a gives "0a". Without it the later digits
  // would shift and the prefix would differ.
  for (unsigned char b : digest) hex += fmt::format("{:02x}", b);
  // Twelve hex digits stand for the first 6 of the 16 digest bytes.
  EXPECT_EQ(payload.id, hex.substr(0, 12));

  test::TempDir dir;
  auto folder = ensure_unpacked(dir.path(), payload);
  ASSERT_TRUE(folder) << folder.error();
  for (const char* name : {"ZOR.COM", "ZORSETUP.COM", "HALL.DAX"}) {
    EXPECT_EQ(test::read(*folder / "files" / name),
              test::read(platform::path_from_utf8(test::PAYLOAD_FILES_DIR) / name))
        << name;
  }
}

namespace fs = std::filesystem;

// A build that carries DOSBox: its dosbox/ unpacks as the release folder it was packed from (the
// same files and bytes; on Linux the same executable bits and the library's link still a link),
// and the unpacked program starts and says what it is.
TEST(EmbeddedPayload, CarriedDosboxUnpacksAsPackedAndRuns) {
  if (test::PAYLOAD_DOSBOX_DIR.empty()) GTEST_SKIP() << "this build carries no DOSBox (ZOR_DOSBOX_DIR, ZOR_WITH_STAGING)";
  const fs::path source = platform::path_from_utf8(test::PAYLOAD_DOSBOX_DIR);
  test::TempDir dir;
  auto folder = ensure_unpacked(dir.path(), embedded_payload());
  ASSERT_TRUE(folder) << folder.error();
  const fs::path unpacked = *folder / "dosbox";

  std::size_t entries = 0;
  for (const auto& item : fs::recursive_directory_iterator(source)) {
    ++entries;
    const fs::path relative = item.path().lexically_relative(source);
    const fs::path there = unpacked / relative;
    const std::string name = platform::display(relative);
    // Links are tested first because is_directory() follows them: a link to a folder would
    // otherwise be compared as a folder.
    if (item.is_symlink()) {
      ASSERT_TRUE(fs::is_symlink(there)) << name;
      EXPECT_EQ(fs::read_symlink(there), fs::read_symlink(item.path())) << name;
    } else if (item.is_directory()) {
      EXPECT_TRUE(fs::is_directory(there)) << name;
    } else {
      // symlink_status() doesn't follow links, so a link unpacked in place of a regular file fails
      // here.
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(there))) << name;
      EXPECT_TRUE(test::read(there) == test::read(item.path())) << name << " differs";
#ifndef _WIN32
      // Only the executable bits are compared, since the other permission bits may differ between
      // the two folders.
      constexpr fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
      EXPECT_EQ(fs::status(there).permissions() & exec, item.status().permissions() & exec) << name;
#endif
    }
  }
  // The loop above finds entries that are missing or different; the equal count rules out extra
  // ones.
  std::size_t unpacked_entries = 0;
  for ([[maybe_unused]] const auto& item : fs::recursive_directory_iterator(unpacked)) ++unpacked_entries;
  EXPECT_EQ(unpacked_entries, entries);

  // DOSBox keeps its settings below the home folder; no window and no sound device here.
  test::ScopedEnv home("HOME", dir.path().native());
  // These variables must be set before the start, as the child process takes its environment from
  // this one.
  test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").native());
  test::ScopedEnv video("SDL_VIDEODRIVER", platform::os_from_utf8("dummy"));
  test::ScopedEnv audio("SDL_AUDIODRIVER", platform::os_from_utf8("dummy"));
  auto log = platform::ChildLog::create(dir / "version.txt");
  ASSERT_TRUE(log) << log.error();
  auto streams = platform::ChildStreams::into(*log);
  ASSERT_TRUE(streams) << streams.error();
  const fs::path program = unpacked / platform::path_from_utf8("dosbox" + std::string(EXE_SUFFIX));
  auto process = platform::Process::start(
      program, {platform::os_from_utf8("--noprimaryconf"), platform::os_from_utf8("--version")}, dir.path(), *streams);
  ASSERT_TRUE(process) << process.error();
  // Wine alone takes seconds to start a program on a loaded machine.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // has_ended() can itself fail. Taking that as ended stops the loop at once instead of polling
  // for the full 120 seconds.
  while (!process->has_ended().value_or(true) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // After a time-out the child is stopped, so that it doesn't outlive the test and hold files in
  // the temporary folder.
  if (!process->has_ended().value_or(true)) process->stop();
  EXPECT_EQ(process->exit_code().value_or(-1), 0);
  const std::string said = test::read(dir / "version.txt");
  EXPECT_NE(said.find("dosbox-staging, version "), std::string::npos) << said;
}

}  // namespace
}  // namespace zor
