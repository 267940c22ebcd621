/*
 * Tests how a zip payload is unpacked below a data folder and turned into the paths of the
 * emulator and the DOS files. ensure_unpacked fills a folder under app/ named after the payload's
 * id, and a .complete marker in it lets later calls skip the work. resolve_runtime_paths builds on
 * that result and then lets ZOR_DOSBOX and ZOR_FILES replace the paths. The archives are small
 * zips made in memory, some of them broken on purpose.
 */
#include <gtest/gtest.h>

#include "core/build_constants.hpp"
#include "core/payload.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::ZipBuilder;

// The suffix depends on the platform. The archive's entry and the expected paths both use this
// function, so they can't disagree.
std::string dosbox_name() { return "dosbox" + std::string(EXE_SUFFIX); }

// Each file has its own content, so a mix-up between entries would show. One entry asks for the
// stored method explicitly, while the others use the builder's default.
std::string runtime_zip() {
  return ZipBuilder()
      .folder("dosbox/")
      .file("dosbox/" + dosbox_name(), std::string(100000, 'x'))
      .folder("dosbox/resources/")
      .file("dosbox/resources/a.txt", "resource", ZipBuilder::Method::Stored)
      .folder("files/")
      .file("files/ZORSETUP.COM", "setup")
      .file("files/ZOR.COM", "hall")
      .file("files/HALL.DAX", "data")
      .build();
}

// The span views the string's bytes without copying them, so the string must outlive the use of
// the payload. A temporary made from a literal lasts until the end of the full expression, which
// covers a call that takes the payload as its argument.
PayloadArchive as_payload(const std::string& bytes, std::string_view id) {
  return {std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), id};
}

// Both variables are unset for every test, so values from the developer's own environment can't
// change the resolved paths. A test that needs one sets it in its body, and that inner change is
// undone first.
struct PayloadTest : ::testing::Test {
  test::TempDir dir;
  std::string zip = runtime_zip();
  test::ScopedEnv no_dosbox{"ZOR_DOSBOX", std::nullopt};
  test::ScopedEnv no_files{"ZOR_FILES", std::nullopt};
};

TEST_F(PayloadTest, FirstStartUnpacksAndMarksTheFolder) {
  auto folder = ensure_unpacked(dir.path(), as_payload(zip, "aaaaaaaaaaaa"));
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, dir.path() / "app" / "aaaaaaaaaaaa");
  const auto tree = test::snapshot(dir / "app");
  EXPECT_EQ(tree.at("aaaaaaaaaaaa/.complete"), "aaaaaaaaaaaa");
  EXPECT_EQ(tree.at("aaaaaaaaaaaa/dosbox/" + dosbox_name()), std::string(100000, 'x'));
  EXPECT_EQ(tree.at("aaaaaaaaaaaa/dosbox/resources/a.txt"), "resource");
  EXPECT_EQ(tree.at("aaaaaaaaaaaa/files/ZOR.COM"), "hall");
  EXPECT_FALSE(fs::exists(dir / "app/aaaaaaaaaaaa.tmp"));

  // The same data folder again: the marker is already there, so this call only has to work out the
  // paths.
  auto runtime = resolve_runtime_paths(dir.path(), as_payload(zip, "aaaaaaaaaaaa"));
  ASSERT_TRUE(runtime) << runtime.error();
  EXPECT_EQ(runtime->emulator, *folder / "dosbox" / dosbox_name());
  EXPECT_EQ(runtime->files, *folder / "files");
}

TEST_F(PayloadTest, MarkerDecidesAndOtherBuildsAreRemovedOnlyAfterAnUnpack) {
  // Three kinds of neighbour that the clean-up must tell apart: another build's folder, a
  // half-finished .tmp folder and a loose file.
  test::write(dir / "app/old111111111/dosbox/x", "old");
  test::write(dir / "app/old222222222.tmp/y", "half");
  test::write(dir / "app/loose-file.txt", "mine");
  // Present marker: nothing at all happens, even with a broken archive.
  test::write(dir / "app/aaaaaaaaaaaa/.complete", "aaaaaaaaaaaa");
  // as_payload names no key files, so the marker alone decides here. With key files listed, a
  // missing one would cause a new unpack.
  EXPECT_TRUE(ensure_unpacked(dir.path(), as_payload("not a zip", "aaaaaaaaaaaa")));
  EXPECT_TRUE(fs::exists(dir / "app/old111111111"));
  EXPECT_FALSE(fs::exists(dir / "app/aaaaaaaaaaaa/files"));

  // Marker gone: the folder is replaced, stale ones go, loose files stay.
  fs::remove(dir / "app/aaaaaaaaaaaa/.complete");
  // This file isn't in the archive, so its absence afterwards shows that the folder was replaced
  // and not merely written over.
  test::write(dir / "app/aaaaaaaaaaaa/leftover", "x");
  ASSERT_TRUE(ensure_unpacked(dir.path(), as_payload(zip, "aaaaaaaaaaaa")));
  EXPECT_FALSE(fs::exists(dir / "app/aaaaaaaaaaaa/leftover"));
  EXPECT_FALSE(fs::exists(dir / "app/old111111111"));
  EXPECT_FALSE(fs::exists(dir / "app/old222222222.tmp"));
  EXPECT_EQ(test::read(dir / "app/loose-file.txt"), "mine");
}

TEST_F(PayloadTest, BrokenArchivesGiveMessagesAndLeaveNoFinalFolder) {
  const std::string unsafe_prefix = "Unpacking DOSBox: unsafe entry name";
  struct Case {
    std::string name;
    std::string archive;
    std::string message_start;
  };
  // Any text starts with the empty message of the garbage case, so there only the failure counts.
  // The crc and method cases spoil one entry of a good archive, and the message must name that
  // entry. The others carry names that lead out of the folder or that Windows takes for devices,
  // whatever their case or extension.
  const Case cases[] = {
      {"garbage", "this is not a zip archive at all", ""},
      {"crc", test::patch_entry(runtime_zip(), "files/ZOR.COM", {.break_crc = true}),
       "Unpacking DOSBox: files/ZOR.COM: "},
      {"method", test::patch_entry(runtime_zip(), "files/HALL.DAX", {.method = 6}),
       "Unpacking DOSBox: files/HALL.DAX: "},
      {"dotdot", ZipBuilder().file("files/../../evil.txt", "x").build(), unsafe_prefix},
      {"absolute", ZipBuilder().file("/tmp/evil.txt", "x").build(), unsafe_prefix},
      {"backslash-absolute", ZipBuilder().file("\\evil.txt", "x").build(), unsafe_prefix},
      {"drive", ZipBuilder().file("C:/evil.txt", "x").build(), unsafe_prefix},
      {"device", ZipBuilder().file("files/CON", "x").build(), unsafe_prefix},
      {"device-ext", ZipBuilder().file("files/nul.txt", "x").build(), unsafe_prefix},
      {"device-com", ZipBuilder().file("Com1.log", "x").build(), unsafe_prefix},
      {"device-lpt", ZipBuilder().file("a/LPT9", "x").build(), unsafe_prefix},
  };
  for (const auto& c : cases) {
    test::TempDir d(c.name);
    auto r = ensure_unpacked(d.path(), as_payload(c.archive, "bbbbbbbbbbbb"));
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(r.error().starts_with(c.message_start)) << c.name << ": " << r.error();
    EXPECT_FALSE(fs::exists(d / "app/bbbbbbbbbbbb")) << c.name;
    EXPECT_FALSE(fs::exists(d / "evil.txt")) << c.name;
    // A second attempt has to fail with the same message, which shows that the first one left
    // nothing behind that passes for a finished unpack.
    auto runtime = resolve_runtime_paths(d.path(), as_payload(c.archive, "bbbbbbbbbbbb"));
    ASSERT_FALSE(runtime);
    EXPECT_EQ(runtime.error(), r.error());
  }
}

TEST(PayloadNames, SafeNamesTable) {
  // Near misses among the good names: CONSOLE, COM, COM10 and con2 resemble device names, but only
  // a full match is refused.
  for (const char* ok : {"dosbox/", "dosbox/dosbox.exe", "files/ZOR.COM", "a/b/c.txt", "CONSOLE.txt",
                         "COM.txt", "COM10", "con2", "dosbox/resources/"}) {
    EXPECT_TRUE(is_safe_entry_name(ok)) << ok;
  }
  // For device names the part before the first dot counts, so a/prn.x.y is refused. Case and a
  // trailing space don't help either, and a backslash separates folders just as a slash does.
  for (const char* bad : {"", "/", "/abs", "\\abs", "a/../b", "..", "a/..", "./a", "c:x", "a:b/c",
                          "a//b", "aux", "AUX.h", "a/prn.x.y", "lpt1", "COM9", "nul ", "a\\..\\b",
                          "CONOUT$"}) {
    EXPECT_FALSE(is_safe_entry_name(bad)) << bad;
  }
}

TEST_F(PayloadTest, EnvironmentReplacesPathsOnlyAfterAGoodUnpack) {
  test::write(dir / "own/dosbox-own", "x");
  test::ScopedEnv dosbox("ZOR_DOSBOX", (dir / "own/dosbox-own").native());
  // This folder doesn't exist and is still taken over as it stands, unlike ZOR_DOSBOX, whose
  // target is checked.
  test::ScopedEnv files("ZOR_FILES", (dir / "nowhere").native());
  auto runtime = resolve_runtime_paths(dir.path(), as_payload(zip, "cccccccccccc"));
  ASSERT_TRUE(runtime) << runtime.error();
  EXPECT_EQ(runtime->emulator, dir / "own/dosbox-own");
  EXPECT_EQ(runtime->files, dir / "nowhere");

  // Both variables are still set here, yet the broken archive makes the whole call fail.
  auto failed = resolve_runtime_paths(dir / "other", as_payload("junk", "dddddddddddd"));
  EXPECT_FALSE(failed);
}

TEST_F(PayloadTest, AZorDosboxThatNamesNothingIsReportedWhenPlaying) {
  test::ScopedEnv dosbox("ZOR_DOSBOX", (dir / "no-such-dosbox").native());
  auto runtime = resolve_runtime_paths(dir.path(), as_payload(zip, "eeeeeeeeeeee"));
  // A missing emulator is not an error of this call: it succeeds with an empty path and keeps the
  // message for later.
  ASSERT_TRUE(runtime) << runtime.error();
  EXPECT_TRUE(runtime->emulator.empty());
  EXPECT_EQ(runtime->emulator_missing,
            "DOSBox is missing (" + platform::display(dir / "no-such-dosbox") + "). Please download ZOR Ascendra again.");
  EXPECT_EQ(runtime->files, dir / "app/eeeeeeeeeeee/files") << "the DOS programs are there all the same";
}

// A file the launcher takes from the unpacked payload, deleted while the marker stays: no new
// download of the same build would bring it back, so the next start unpacks again.
TEST_F(PayloadTest, AFileGoneFromTheUnpackedPayloadIsUnpackedAgain) {
  const std::string emulator = "dosbox/" + dosbox_name();
  // The views point into literals and into the string emulator, which therefore has to stay alive
  // as long as the payload is used.
  const std::string_view keys[] = {"files/ZOR.COM", "files/ZORSETUP.COM", "files/HALL.DAX", emulator};
  PayloadArchive payload = as_payload(zip, "ffffffffffff");
  payload.key_files = keys;
  test::TempDir clean_dir("clean");
  ASSERT_TRUE(ensure_unpacked(clean_dir.path(), payload));
  const auto clean = test::snapshot(clean_dir / "app");

  for (std::string_view gone : keys) {
    // Restores a complete folder for each round, so that exactly one key file is missing when the
    // paths are resolved.
    ASSERT_TRUE(ensure_unpacked(dir.path(), payload));
    test::write(dir / "app/ffffffffffff/files/MINE.TXT", "left by the player");
    fs::remove(dir / "app/ffffffffffff" / platform::path_from_utf8(gone));
    auto runtime = resolve_runtime_paths(dir.path(), payload);
    ASSERT_TRUE(runtime) << runtime.error();
    EXPECT_EQ(runtime->emulator, dir / "app/ffffffffffff" / platform::path_from_utf8(emulator)) << gone;
    // Equality with the clean tree also means that MINE.TXT is gone: the whole folder is replaced,
    // not just the missing file.
    EXPECT_EQ(test::snapshot(dir / "app"), clean) << gone << " is back, byte for byte, in a clean unpack";
    EXPECT_FALSE(fs::exists(dir / "app/ffffffffffff.tmp"));
  }
}

}  // namespace
}  // namespace zor
