// Launchers started together on one data folder (a double click, or a shortcut and the download
// at once): each unpacking runs in a process of its own, as the launchers do.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/build_constants.hpp"
#include "core/digest.hpp"
#include "core/payload.hpp"
#include "support/children.hpp"
#include "support/payload_bytes.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ID = "5a5a5a5a5a5a";

// Laid out like the real payload, with enough entries that two unpackings overlap: a big
// program, a folder of libraries, resources and the DOS programs.
std::string many_entries_zip() {
  test::ZipBuilder zip;
  zip.folder("dosbox/");
  std::string program(3 << 20, '\0');
  for (std::size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>((i * 131 + i / 977) % 253);
  zip.file("dosbox/dosbox" + std::string(EXE_SUFFIX), program);
  zip.folder("dosbox/lib/");
  for (int i = 0; i < 120; ++i) zip.file(fmt::format("dosbox/lib/lib{:03}.so.1", i), fmt::format("{:04000}", i));
  zip.folder("dosbox/resources/");
  for (int i = 0; i < 80; ++i) zip.file(fmt::format("dosbox/resources/r{:02}/data.txt", i), std::string(600, 'a' + i % 26));
  zip.folder("files/");
  zip.file("files/ZORSETUP.COM", "setup");
  zip.file("files/ZOR.COM", "hall");
  zip.file("files/HALL.DAX", "data");
  return zip.build();
}

// Every entry below the folder with the digest of its bytes: compared whole, and short to read
// when two differ.
std::map<std::string, std::string> digests(const platform::Path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& [name, bytes] : test::snapshot(folder)) out[name] = name.ends_with('/') ? "" : md5_hex(bytes);
  return out;
}

struct PayloadRace : ::testing::Test {
  void SetUp() override {
    test::write(files / "payload.zip", zip);
    ASSERT_TRUE(ensure_unpacked(clean_dir.path(), test::as_payload(zip, ID)));
    clean = digests(clean_dir / "app");
  }

  // An unpacker writing its report to `report`, with more arguments after the four.
  test::Child unpacker(const platform::Path& data, const platform::Path& report,
                       const std::vector<platform::Path>& more = {}) const {
    std::vector<platform::OsString> args = {(files / "payload.zip").native(), platform::os_from_utf8(ID),
                                            data.native(), report.native()};
    for (const auto& arg : more) args.push_back(arg.native());
    return test::Child(test::sibling_program("zor_unpacker"), args);
  }
  static std::string ok(const platform::Path& data) {
    return "ok\n" + platform::display(data / "app" / platform::path_from_utf8(ID));
  }

  std::string zip = many_entries_zip();
  test::TempDir files{"race-files"};
  test::TempDir clean_dir{"race-clean"};
  std::map<std::string, std::string> clean;  // "app" after one launcher's unpacking
};

// Both launchers of every pair end with the payload, and the folder is the one a launcher on
// its own unpacks, entry for entry and byte for byte, with nothing left beside it.
TEST_F(PayloadRace, LaunchersStartedTogetherBothGetTheOneWholeFolder) {
  constexpr int PAIRS = 16;
  for (int pair = 0; pair < PAIRS; ++pair) {
    SCOPED_TRACE(fmt::format("pair {}", pair));
    test::TempDir race("race");
    const platform::Path data = race / "data";
    const platform::Path go = race / "go";
    test::Child first = unpacker(data, race / "first", {"--go", go});
    test::Child second = unpacker(data, race / "second", {"--go", go});
    ASSERT_TRUE(test::wait_for_file(race / "first.pid") && test::wait_for_file(race / "second.pid"));
    test::write(go, "");
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(test::read(race / "first"), ok(data));
    EXPECT_EQ(test::read(race / "second"), ok(data));
    EXPECT_EQ(digests(data / "app"), clean);
  }
}

// One launcher holds its whole, marked work folder just before renaming it, while another
// build and then this build unpack beside it: neither clean-up touches the running launcher's
// folder. Let go, it finds the folder in place, takes it and drops its own.
TEST_F(PayloadRace, TheLaterLauncherTakesTheFolderPutInPlaceAndItsWorkIsSparedMeanwhile) {
  const platform::Path data = files / "data";
  test::Child held = unpacker(data, files / "held", {"--hold", files / "release"});
  ASSERT_TRUE(test::wait_for_file(files / "held.held")) << "the unpacker did not reach its rename";
  EXPECT_EQ(test::read(files / "held.pid"), std::to_string(held.id()));
  const platform::Path work = data / "app" / platform::path_from_utf8(work_folder_name(ID, held.id()));
  const auto marked = digests(work);
  ASSERT_EQ(test::read(work / ".complete"), ID);

  const std::string other = test::ZipBuilder().folder("dosbox/").file("dosbox/x", "other build").build();
  ASSERT_TRUE(ensure_unpacked(data, test::as_payload(other, "0ther0build0")));
  EXPECT_EQ(digests(work), marked) << "another build's clean-up";
  ASSERT_TRUE(ensure_unpacked(data, test::as_payload(zip, ID)));
  EXPECT_EQ(digests(work), marked) << "this build's clean-up";
  ASSERT_TRUE(ensure_unpacked(data, test::as_payload(zip, ID)));
  EXPECT_EQ(digests(work), marked) << "a start with the marker in place";

  test::write(files / "release", "");
  EXPECT_EQ(held.wait(), 0);
  EXPECT_EQ(test::read(files / "held"), ok(data));
  EXPECT_EQ(digests(data / "app"), clean);
}

// The unpacking was stopped for good while it held: its folder goes at the next start.
TEST_F(PayloadRace, AnUnpackingThatWasStoppedLeavesNothingAfterTheNextStart) {
  const platform::Path data = files / "data";
  test::Child held = unpacker(data, files / "held", {"--hold", files / "release"});
  ASSERT_TRUE(test::wait_for_file(files / "held.held"));
  held.stop();
  ASSERT_TRUE(fs::exists(data / "app" / platform::path_from_utf8(work_folder_name(ID, held.id()))));
  ASSERT_TRUE(ensure_unpacked(data, test::as_payload(zip, ID)));
  EXPECT_EQ(digests(data / "app"), clean);
}

}  // namespace
}  // namespace zor
