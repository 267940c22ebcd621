/*
 * Unpacks zip payloads into temporary folders and checks what lands on disk, which error text
 * comes back and what a later start leaves alone. Archives are built in memory, some with an entry
 * damaged, given a build id by as_payload and passed to ensure_unpacked or resolve_runtime_paths;
 * the tree is then read back and compared. The finished folder is app plus the id, and the
 * .complete file inside lets the next call skip the unpacking, so several tests plant or delete it
 * to choose the path taken. The rules for entry names, link targets and work folder names are also
 * tested directly, as tables. Links and Unix modes have separate tests for Windows and for other
 * systems.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zip.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "core/build_constants.hpp"
#include "core/payload.hpp"
#include "platform/process.hpp"
#include "support/children.hpp"
#include "support/payload_bytes.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::ZipBuilder;

// The suffix has to match the platform, because resolve_runtime_paths gives the emulator's path
// under this same name.
std::string dosbox_name() { return "dosbox" + std::string(EXE_SUFFIX); }

// A small payload with both halves the launcher needs, "dosbox" and "files". One entry asks for
// the Stored method while the others take the builder's default, so an uncompressed entry is read
// as well.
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

// Lists the direct children alone, without going deeper. A set is used because directory_iterator
// gives no fixed order; a folder that does not exist makes it throw, which fails the test.
std::set<std::string> folder_names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(platform::display(entry.path().filename()));
  return names;
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder and archive
// and no test sees what another unpacked.
struct PayloadTest : ::testing::Test {
  test::TempDir dir;
  std::string zip = runtime_zip();
  const Environment none;  // no ZOR_DOSBOX, no ZOR_FILES
};

TEST_F(PayloadTest, FirstStartUnpacksAndMarksTheFolder) {
  auto folder = ensure_unpacked(dir.path(), test::as_payload(zip, "aaaaaaaaaaaa"));
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, dir.path() / "app" / "aaaaaaaaaaaa");
  const auto tree = test::snapshot(dir / "app");
  // The marker holds the build id itself, not just an empty file.
  EXPECT_EQ(tree.at("aaaaaaaaaaaa/.complete"), "aaaaaaaaaaaa");
  EXPECT_EQ(tree.at("aaaaaaaaaaaa/dosbox/" + dosbox_name()), std::string(100000, 'x'));
  EXPECT_EQ(tree.at("aaaaaaaaaaaa/dosbox/resources/a.txt"), "resource");
  EXPECT_EQ(tree.at("aaaaaaaaaaaa/files/ZOR.COM"), "hall");
  EXPECT_EQ(folder_names(dir / "app"), std::set<std::string>{"aaaaaaaaaaaa"}) << "no work folder stays";

  // The second call finds the marker from the first, so it checks how the paths are put together
  // from a folder already in place.
  auto runtime = resolve_runtime_paths(dir.path(), test::as_payload(zip, "aaaaaaaaaaaa"), none);
  ASSERT_TRUE(runtime) << runtime.error();
  EXPECT_EQ(runtime->emulator, *folder / "dosbox" / dosbox_name());
  EXPECT_EQ(runtime->files, *folder / "files");
}

TEST_F(PayloadTest, MarkerDecidesAndOtherBuildsAreRemovedOnlyAfterAnUnpack) {
  test::write(dir / "app/old111111111/dosbox/x", "old");
  test::write(dir / "app/old222222222.tmp/y", "half");
  test::write(dir / "app/loose-file.txt", "mine");
  // Present marker: nothing at all happens, even with a broken archive.
  test::write(dir / "app/aaaaaaaaaaaa/.complete", "aaaaaaaaaaaa");
  // These bytes could not be unpacked, so success shows that the archive is not opened while the
  // marker stands. The planted folder holds the marker and nothing else, which is why "files" must
  // still be absent below.
  EXPECT_TRUE(ensure_unpacked(dir.path(), test::as_payload("not a zip", "aaaaaaaaaaaa")));
  EXPECT_TRUE(fs::exists(dir / "app/old111111111"));
  EXPECT_FALSE(fs::exists(dir / "app/aaaaaaaaaaaa/files"));

  // Marker gone: the folder is replaced, stale ones go, loose files stay.
  fs::remove(dir / "app/aaaaaaaaaaaa/.complete");
  // Not part of the archive: it would survive if new files were merely written over the old
  // folder, so its absence afterwards proves the folder was replaced whole.
  test::write(dir / "app/aaaaaaaaaaaa/leftover", "x");
  ASSERT_TRUE(ensure_unpacked(dir.path(), test::as_payload(zip, "aaaaaaaaaaaa")));
  EXPECT_FALSE(fs::exists(dir / "app/aaaaaaaaaaaa/leftover"));
  EXPECT_FALSE(fs::exists(dir / "app/old111111111"));
  EXPECT_FALSE(fs::exists(dir / "app/old222222222.tmp"));
  EXPECT_EQ(test::read(dir / "app/loose-file.txt"), "mine");
}

TEST_F(PayloadTest, BrokenArchivesGiveMessagesAndLeaveNoFinalFolder) {
  const std::string unsafe_prefix = "Unpacking DOSBox: unsafe entry name";
  // The message is compared by its beginning, since the rest may be a library's own wording. An
  // empty message_start fits any text, so the garbage case only has to fail.
  struct Case {
    std::string name;
    std::string archive;
    std::string message_start;
  };
  // The crc and method rows damage one entry of an otherwise good archive, and the message must
  // name that entry. The other rows after "garbage" hold a single entry whose name alone is the
  // reason for refusal: it climbs out, is absolute, has a drive, or is a Windows device name in
  // either case, with or without an extension.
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
    // A fresh folder for each case, so that nothing from an earlier row can hide or cause a
    // failure.
    test::TempDir d(c.name);
    auto r = ensure_unpacked(d.path(), test::as_payload(c.archive, "bbbbbbbbbbbb"));
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(r.error().starts_with(c.message_start)) << c.name << ": " << r.error();
    EXPECT_FALSE(fs::exists(d / "app/bbbbbbbbbbbb")) << c.name;
    EXPECT_FALSE(fs::exists(d / "evil.txt")) << c.name;
    // The failed attempt left no marker, so this call tries the unpacking again and must pass on
    // the very same text, with nothing added.
    auto runtime = resolve_runtime_paths(d.path(), test::as_payload(c.archive, "bbbbbbbbbbbb"), none);
    ASSERT_FALSE(runtime);
    EXPECT_EQ(runtime.error(), r.error());
  }
}

// An emulator program as big as the real one is inflated beside the other entries; whichever
// entries are damaged, the message names the first of them in archive order, as when one after
// the other is unpacked, and no final folder is made.
TEST_F(PayloadTest, BigEntryBesideTheOthersUnpacksWholeAndReportsInArchiveOrder) {
  std::string big(9 << 20, '\0');
  // The second term shifts the pattern by one every 4099 bytes, so data written at a wrong offset
  // is likely to show. Byte 4099 is (127069 + 1) % 251 = 64, where the first term alone would give
  // 63.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 31 + i / 4099) % 251);
  const std::string exe = "dosbox/" + dosbox_name();
  const std::string archive = ZipBuilder()
                                  .folder("dosbox/")
                                  .file(exe, big)
                                  .folder("dosbox/resources/")
                                  .file("dosbox/resources/a.txt", "resource")
                                  .folder("files/")
                                  .file("files/ZOR.COM", "hall")
                                  .build();
  auto folder = ensure_unpacked(dir.path(), test::as_payload(archive, "cccccccccccc"));
  ASSERT_TRUE(folder) << folder.error();
  const auto tree = test::snapshot(dir / "app");
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both nine-megabyte strings on a
  // mismatch.
  EXPECT_TRUE(tree.at("cccccccccccc/dosbox/" + dosbox_name()) == big);
  EXPECT_EQ(tree.at("cccccccccccc/dosbox/resources/a.txt"), "resource");
  EXPECT_EQ(tree.at("cccccccccccc/files/ZOR.COM"), "hall");
  EXPECT_EQ(tree.at("cccccccccccc/.complete"), "cccccccccccc");
  EXPECT_FALSE(fs::exists(dir / "app/cccccccccccc.tmp"));

  // "broken" lists the entries to damage and "named" the one the message has to mention.
  struct Case {
    std::string name;
    std::vector<std::string> broken;
    std::string named;
  };
  // In the last row the small file is damaged first, yet the program is expected in the message:
  // it comes earlier in the archive, and neither the order of damage nor which entry finishes
  // first may matter.
  const Case cases[] = {
      {"big", {exe}, exe},
      {"later", {"files/ZOR.COM"}, "files/ZOR.COM"},
      {"both", {"files/ZOR.COM", exe}, exe},
  };
  for (const auto& c : cases) {
    std::string damaged = archive;
    // Each round patches the result of the one before, so the damage adds up when a case lists two
    // entries.
    for (const auto& entry : c.broken) damaged = test::patch_entry(damaged, entry, {.break_crc = true});
    test::TempDir d(c.name);
    auto r = ensure_unpacked(d.path(), test::as_payload(damaged, "dddddddddddd"));
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(r.error().starts_with(fmt::format("Unpacking DOSBox: {}: ", c.named))) << c.name << ": " << r.error();
    EXPECT_FALSE(fs::exists(d / "app/dddddddddddd")) << c.name;
  }
}

TEST(PayloadNames, SafeNamesTable) {
  // Near misses that must pass: a device name counts only when it is the whole text before the
  // first dot, so "CONSOLE", "COM", "COM10" and "con2" are ordinary names. A slash at the end
  // marks a folder and is allowed.
  for (const char* ok : {"dosbox/", "dosbox/dosbox.exe", "files/ZOR.COM", "a/b/c.txt", "CONSOLE.txt",
                         "COM.txt", "COM10", "con2", "dosbox/resources/"}) {
    EXPECT_TRUE(is_safe_entry_name(ok)) << ok;
  }
  // Refused whatever the platform: empty parts, "." and "..", a leading slash or backslash, a
  // colon, and device names in any letter case. "a/prn.x.y" is cut at its first dot, and "nul "
  // shows that a space at the end does not disguise a device.
  for (const char* bad : {"", "/", "/abs", "\\abs", "a/../b", "..", "a/..", "./a", "c:x", "a:b/c",
                          "a//b", "aux", "AUX.h", "a/prn.x.y", "lpt1", "COM9", "nul ", "a\\..\\b",
                          "CONOUT$"}) {
    EXPECT_FALSE(is_safe_entry_name(bad)) << bad;
  }
}

TEST_F(PayloadTest, EnvironmentReplacesPathsOnlyAfterAGoodUnpack) {
  test::write(dir / "own/dosbox-own", "x");
  Environment env;
  env.dosbox = (dir / "own/dosbox-own").native();
  // This folder does not exist, and the path is still returned as given: the files override is not
  // checked here, unlike the emulator, whose missing file the next test covers.
  env.files = (dir / "nowhere").native();
  auto runtime = resolve_runtime_paths(dir.path(), test::as_payload(zip, "cccccccccccc"), env);
  ASSERT_TRUE(runtime) << runtime.error();
  EXPECT_EQ(runtime->emulator, dir / "own/dosbox-own");
  EXPECT_EQ(runtime->files, dir / "nowhere");

  // Both overrides are set, so nothing from the payload would be used, but a failed unpacking
  // still fails the whole call.
  auto failed = resolve_runtime_paths(dir / "other", test::as_payload("junk", "dddddddddddd"), env);
  EXPECT_FALSE(failed);
}

TEST_F(PayloadTest, AZorDosboxThatNamesNothingIsReportedWhenPlaying) {
  Environment env;
  env.dosbox = (dir / "no-such-dosbox").native();
  auto runtime = resolve_runtime_paths(dir.path(), test::as_payload(zip, "eeeeeeeeeeee"), env);
  // A wrong override is not an error of this call. The result arrives with an empty emulator path
  // and the sentence to show in emulator_missing, so callers must look at that before starting
  // anything.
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
  // The last view points into the emulator string, which therefore has to be declared first and
  // live as long as the array.
  const std::string_view keys[] = {"files/ZOR.COM", "files/ZORSETUP.COM", "files/HALL.DAX", emulator};
  PayloadArchive payload = test::as_payload(zip, "ffffffffffff");
  payload.key_files = keys;
  test::TempDir clean_dir("clean");
  // Unpacked once into a separate folder to serve as the reference that each round below is
  // compared with.
  ASSERT_TRUE(ensure_unpacked(clean_dir.path(), payload));
  const auto clean = test::snapshot(clean_dir / "app");

  for (std::string_view gone : keys) {
    // Makes the folder whole before each round; from the second round on, the repair checked in
    // the previous round has already done so.
    ASSERT_TRUE(ensure_unpacked(dir.path(), payload));
    // A file the archive does not hold. The comparison with the clean tree fails if it stays, so
    // the repair must replace the whole folder rather than put back the one missing file.
    test::write(dir / "app/ffffffffffff/files/MINE.TXT", "left by the player");
    fs::remove(dir / "app/ffffffffffff" / platform::path_from_utf8(gone));
    auto runtime = resolve_runtime_paths(dir.path(), payload, none);
    ASSERT_TRUE(runtime) << runtime.error();
    EXPECT_EQ(runtime->emulator, dir / "app/ffffffffffff" / platform::path_from_utf8(emulator)) << gone;
    EXPECT_EQ(test::snapshot(dir / "app"), clean) << gone << " is back, byte for byte, in a clean unpack";
    EXPECT_FALSE(fs::exists(dir / "app/ffffffffffff.tmp"));
  }
}

TEST(PayloadNames, WorkFolderOwners) {
  EXPECT_EQ(work_folder_name("aaaaaaaaaaaa", 4242), "aaaaaaaaaaaa.tmp-4242");
  EXPECT_EQ(work_folder_owner("aaaaaaaaaaaa.tmp-4242"), 4242u);
  // 4294967295 is the largest 32-bit id and must survive the round trip; one more, in the table
  // below, no longer fits and has to give no owner instead of wrapping round to 0.
  EXPECT_EQ(work_folder_owner(work_folder_name("aaaaaaaaaaaa", 4294967295u)), 4294967295u);
  // Only a whole number names a launcher; anything else is a leftover of no one.
  for (const char* none : {"aaaaaaaaaaaa", "aaaaaaaaaaaa.tmp", "aaaaaaaaaaaa.tmp-", "aaaaaaaaaaaa.tmp-12a",
                           "aaaaaaaaaaaa.tmp-+12", "aaaaaaaaaaaa.tmp--12", "aaaaaaaaaaaa.tmp-4294967296",
                           "aaaaaaaaaaaa.tmp-12.gone-13", "aaaaaaaaaaaa.gone-12"}) {
    EXPECT_FALSE(work_folder_owner(none)) << none;
  }
}

TEST(PayloadNames, SafeLinkTargetsTable) {
  struct Case {
    const char* link;
    const char* target;
  };
  // A target may climb as many levels as the link lies deep. "dosbox/lib/x" is two folders down,
  // so "../../files/ZOR.COM" ends at the top folder and goes on from there; "dosbox/x" may point
  // at the top folder itself.
  for (const Case ok : {Case{"dosbox/lib/libiir.so.1", "libiir.so.1.10.0"}, Case{"dosbox/lib/x", "../doc/x"},
                        Case{"dosbox/lib/x", "../../files/ZOR.COM"}, Case{"dosbox/x", "lib/sub/y"},
                        Case{"dosbox/x", ".."}, Case{"x", "y"}}) {
    EXPECT_TRUE(is_safe_link_target(ok.link, ok.target)) << ok.link << " -> " << ok.target;
  }
  // One step more is refused: "../../.." from two levels down. So is ".." after a name, even in
  // "lib/../y" which reads as staying inside, because "lib" may itself be a link. In the last row
  // a backslash in the link's name earns no extra level, so "../y" climbs too far.
  for (const Case bad : {Case{"dosbox/x", ""}, Case{"dosbox/x", "/etc/passwd"}, Case{"dosbox/x", "../../y"},
                         Case{"x", "../y"}, Case{"dosbox/lib/x", "../../.."}, Case{"dosbox/x", "lib/../.."},
                         Case{"dosbox/x", "lib/../y"}, Case{"dosbox/x", "./y"}, Case{"dosbox/x", "a//b"},
                         Case{"dosbox/x", "a/"}, Case{"dosbox/x", "..\\..\\y"}, Case{"dosbox/x", "C:/y"},
                         Case{"dosbox/x", "a\nb"}, Case{"a\\b", "../y"}}) {
    EXPECT_FALSE(is_safe_link_target(bad.link, bad.target)) << bad.link << " -> " << bad.target;
  }
}

// Links that would lead outside the folder, or let a later entry be written through them: the
// unpacking stops, nothing lands outside and no final folder appears.
TEST_F(PayloadTest, LinksLeavingTheFolderAreRefused) {
  struct Case {
    std::string name;
    std::string archive;
  };
  // The link "dosbox/up" to ".." is acceptable by itself, so in the rows using it the second entry
  // must cause the refusal. "dosbox/up/dosbox/l" reads as three folders deep, where
  // "../../evil.txt" would stay inside; followed through "up" it lies in "dosbox", one deep, and
  // the same target leaves the folder.
  const Case cases[] = {
      {"absolute", ZipBuilder().symlink("dosbox/evil", "/tmp").build()},
      {"up-and-out", ZipBuilder().symlink("dosbox/evil", "../../evil.txt").build()},
      // Read as text it stays inside; followed, "up" is the folder itself and ".." its parent.
      {"up-after-down", ZipBuilder().symlink("dosbox/up", "..").symlink("dosbox/evil", "up/../evil.txt").build()},
      {"through-a-link",
       ZipBuilder().symlink("dosbox/up", "..").symlink("dosbox/up/dosbox/l", "../../evil.txt").build()},
      {"file-behind-a-link", ZipBuilder().symlink("dosbox/up", "..").file("dosbox/up/evil.txt", "x").build()},
      {"folder-over-a-link", ZipBuilder().symlink("dosbox/a", "..").folder("dosbox/a/").build()},
  };
  for (const auto& c : cases) {
    test::TempDir d(c.name);
    auto r = ensure_unpacked(d.path(), test::as_payload(c.archive, "bbbbbbbbbbbb"));
    EXPECT_FALSE(fs::exists(d / "evil.txt")) << c.name;
    EXPECT_FALSE(fs::exists(d / "app/evil.txt")) << c.name;
    EXPECT_FALSE(fs::exists(d / "app/bbbbbbbbbbbb")) << c.name;
    EXPECT_FALSE(r) << c.name;
    // The check above does not stop the test, so the remaining cases still run; this condition
    // keeps error() from being read on a result that holds a folder.
    if (!r) {
      EXPECT_TRUE(r.error().starts_with("Unpacking DOSBox: ")) << c.name << ": " << r.error();
    }
  }
}

// Leftovers of unpackings: a launcher's work folder goes once that launcher has ended, at every
// start, never while it runs, whichever build's it is; other builds' payloads go only after an
// unpacking, as before.
TEST_F(PayloadTest, WorkFoldersOfEndedLaunchersGoAtEveryStartThoseOfRunningOnesNever) {
  const std::string id = "aaaaaaaaaaaa";
  const auto payload = test::as_payload(zip, id);
  ASSERT_TRUE(ensure_unpacked(dir.path(), payload));
  const auto clean = test::snapshot(dir / "app");

  test::TempDir helper("running");
  test::Child running = test::waiting_helper(helper / "release");
  // The process must really be running before its id is used, or its work folder would count as a
  // leftover.
  ASSERT_TRUE(test::wait_for_file(helper / "args.txt")) << "the helper did not start";
  const std::uint32_t live = running.id();
  const std::uint32_t ended = test::ended_process_id();
  const std::uint32_t own = platform::own_process_id();
  // Each of these must go at a start that finds the marker, without any unpacking. The one with
  // this process's own id goes too: a start that has made no work folder yet cannot own it.
  const std::set<std::string> this_builds_leftovers = {
      id + ".tmp",  // the layout of launchers that all shared one work folder
      work_folder_name(id, ended),
      work_folder_name(id, own),  // an ended launcher that had this one's id
      work_folder_name(id, ended) + ".gone-" + std::to_string(ended),
      id + ".gone-" + std::to_string(ended),
  };
  // The second belongs to another build, since the running process decides here and not the build
  // id.
  const std::set<std::string> running_ones = {work_folder_name(id, live), work_folder_name("old111111111", live)};
  // All three outlast a start that finds the marker, even the work folder whose launcher has
  // ended, and go with the next unpacking.
  const std::set<std::string> other_builds = {"old111111111", work_folder_name("old222222222", ended),
                                              "old333333333.tmp"};
  for (const auto& set : {this_builds_leftovers, running_ones, other_builds})
    for (const auto& name : set) test::write(dir / "app" / name / "dosbox/part.dll", name);
  test::write(dir / "app/loose-file.txt", "mine");

  // One launcher start, then the names left in "app". The lambda returns a value, so it has to use
  // EXPECT: ASSERT leaves by a plain return and would not compile here.
  const auto names_after_start = [&] {
    auto folder = ensure_unpacked(dir.path(), payload);
    EXPECT_TRUE(folder) << folder.error();
    return folder_names(dir / "app");
  };
  std::set<std::string> expected = {id, "loose-file.txt"};
  expected.insert(running_ones.begin(), running_ones.end());
  expected.insert(other_builds.begin(), other_builds.end());
  EXPECT_EQ(names_after_start(), expected) << "with the marker in place";

  // Without the marker the next start has to unpack. The leftovers are planted again because the
  // first start has already removed them.
  fs::remove(dir / "app" / id / ".complete");
  for (const auto& name : this_builds_leftovers) test::write(dir / "app" / name / "dosbox/part.dll", name);
  expected = {id, "loose-file.txt"};
  expected.insert(running_ones.begin(), running_ones.end());
  EXPECT_EQ(names_after_start(), expected) << "after an unpacking";
  for (const auto& name : running_ones) EXPECT_EQ(test::read(dir / "app" / name / "dosbox/part.dll"), name);

  // Writing this file lets the helper finish. wait() has to return before the next start, so that
  // the id no longer stands for a running process.
  test::write(helper / "release", "");
  EXPECT_EQ(running.wait(), 0);
  // Just this build's folder is struck off. The one of old111111111 had the same owner but stays,
  // as the marker is in place and nothing is unpacked; it is deleted by hand below before the
  // final comparison.
  expected.erase(work_folder_name(id, live));
  EXPECT_EQ(names_after_start(), expected) << "once that launcher has ended";
  fs::remove(dir / "app/loose-file.txt");
  fs::remove_all(dir / "app" / work_folder_name("old111111111", live));
  EXPECT_EQ(test::snapshot(dir / "app"), clean);
}

#ifdef _WIN32

TEST_F(PayloadTest, WindowsTakesNoLinksAndIgnoresUnixModes) {
  // The program entry and its mode are acceptable, so the link alone causes the refusal, and the
  // message must name it.
  const std::string with_link = ZipBuilder().folder("dosbox/lib/").unix_file("dosbox/lib/x.so.1.0", "lib", 0100755)
                                    .symlink("dosbox/lib/x.so.1", "x.so.1.0").build();
  auto refused = ensure_unpacked(dir.path(), test::as_payload(with_link, "bbbbbbbbbbbb"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Unpacking DOSBox: dosbox/lib/x.so.1: symbolic links are not made on Windows");

  // The mode 0104755 carries the set-uid bit and execute bits; on Windows it must neither stop the
  // unpacking nor change the contents.
  const std::string modes = ZipBuilder().unix_file("dosbox/run.sh", "#!/bin/sh\n", 0104755).build();
  auto folder = ensure_unpacked(dir.path(), test::as_payload(modes, "cccccccccccc"));
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(test::read(*folder / "dosbox/run.sh"), "#!/bin/sh\n");
}

#else

fs::perms set_id_bits() { return fs::perms::set_uid | fs::perms::set_gid | fs::perms::sticky_bit; }

// The permission bits a file got, the umask of the test applied.
struct Umask {
  // umask() sets the new mask and returns the former one, which the destructor puts back. The mask
  // belongs to the whole process, so without that it would carry over into later tests.
  explicit Umask(mode_t mask) : old(::umask(mask)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

// What the build does: the zip program with -y packs a folder holding a program, a library with
// its versioned link and a file marked set-id; unpacked, the program runs, the link is one.
TEST_F(PayloadTest, ZipsModesAndLinksArriveAsPacked) {
  const Umask umask(022);
  const fs::path stage = dir / "stage";
  // Prints the name of its working folder, which the log at the end of the test must show as
  // "dosbox".
  test::write(stage / "dosbox/run.sh", "#!/bin/sh\necho \"ran in $(basename \"$(pwd)\")\"\n");
  test::write(stage / "dosbox/lib/libx.so.1.0", std::string(5000, 'L'));
  fs::create_symlink("libx.so.1.0", stage / "dosbox/lib/libx.so.1");
  test::write(stage / "dosbox/tool", "#!/bin/sh\n");
  fs::permissions(stage / "dosbox/run.sh", fs::perms(0755));
  // Set-uid, set-gid and 0775. Setting permissions on an existing file ignores the umask, so the
  // group write bit is really there to be packed.
  fs::permissions(stage / "dosbox/tool", fs::perms(06775));
  const fs::path archive_path = dir / "p.zip";
  // Changing into the stage folder first makes the entry names begin with "dosbox/". -r takes in
  // the subfolders, and -y stores the link itself instead of the file it points to.
  ASSERT_EQ(std::system(fmt::format("cd '{}' && zip -q -X -y -r '{}' dosbox", stage.string(),
                                    archive_path.string()).c_str()),
            0);
  const std::string archive = test::read(archive_path);

  // The archive does carry the set-id bits and the link as a link, so their absence below is
  // the unpacker's doing.
  zip_error_t error;
  // The 0 tells libzip not to free the buffer: it reads straight from "archive", which has to
  // outlive the zip handle.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
  ASSERT_NE(za, nullptr);
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  ASSERT_EQ(zip_file_get_external_attributes(za, zip_name_locate(za, "dosbox/tool", 0), 0, &system, &attributes), 0);
  EXPECT_EQ(system, ZIP_OPSYS_UNIX);
  // On Unix entries the upper 16 bits of the attributes hold the file mode; 07777 drops the file
  // type and keeps the permission and set-id bits.
  EXPECT_EQ((attributes >> 16) & 07777, 06775u);
  zip_stat_t link_stat;
  ASSERT_EQ(zip_stat(za, "dosbox/lib/libx.so.1", 0, &link_stat), 0);
  // A link is stored with its target as its data, so its size is the 11 characters of
  // "libx.so.1.0". Had zip followed the link, it would be 5000.
  EXPECT_EQ(link_stat.size, std::string_view("libx.so.1.0").size());
  zip_close(za);

  auto folder = ensure_unpacked(dir / "data", test::as_payload(archive, "aaaaaaaaaaaa"));
  ASSERT_TRUE(folder) << folder.error();
  const fs::path unpacked = *folder / "dosbox";
  EXPECT_TRUE(fs::is_symlink(unpacked / "lib/libx.so.1"));
  EXPECT_EQ(fs::read_symlink(unpacked / "lib/libx.so.1"), "libx.so.1.0");
  // Read through the link, which shows that its relative target also resolves in the new place.
  EXPECT_EQ(test::read(unpacked / "lib/libx.so.1"), std::string(5000, 'L'));
  EXPECT_EQ(fs::status(unpacked / "run.sh").permissions(), fs::perms(0755));
  EXPECT_EQ(fs::status(unpacked / "tool").permissions(), fs::perms(0755)) << "set-id bits dropped, umask 022 applied";

  auto log = platform::ChildLog::create(dir / "run.log");
  ASSERT_TRUE(log) << log.error();
  auto streams = platform::ChildStreams::into(*log);
  ASSERT_TRUE(streams) << streams.error();
  auto process = platform::Process::start(unpacked / "run.sh", {}, unpacked, *streams);
  ASSERT_TRUE(process) << process.error();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // An error from has_ended() counts as ended here, so the loop does not spin for 30 seconds; the
  // assertion below reads the same error as not ended and fails the test.
  while (!process->has_ended().value_or(true) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(process->has_ended().value_or(false));
  EXPECT_EQ(process->exit_code().value_or(-1), 0);
  EXPECT_EQ(test::read(dir / "run.log"), "ran in dosbox\n");
}

TEST_F(PayloadTest, PermissionBitsLessTheUmaskAndNeverSetId) {
  const Umask umask(027);
  struct Case {
    const char* name;
    std::uint32_t mode;
    fs::perms expected;
  };
  // Each expected value is the low nine bits less 027: 0755 becomes 0750, and 0107777 loses its
  // set-id and sticky bits, then gives 0750 as well. A mode without permission bits would leave an
  // unreadable file, so it is expected to come out as 0644 does, at 0640.
  const Case cases[] = {
      {"files/plain", 0100644, fs::perms(0640)},
      {"files/program", 0100755, fs::perms(0750)},
      {"files/everything", 0107777, fs::perms(0750)},
      {"files/read-only", 0100444, fs::perms(0440)},
      {"files/no-bits", 0100000, fs::perms(0640)},  // a writer that records no permissions
  };
  ZipBuilder builder;
  // Each file holds its own name, so contents written to the wrong file would show up below.
  for (const auto& c : cases) builder.unix_file(c.name, c.name, c.mode);
  builder.file("files/unmarked", "x");
  auto folder = ensure_unpacked(dir.path(), test::as_payload(builder.build(), "aaaaaaaaaaaa"));
  ASSERT_TRUE(folder) << folder.error();
  for (const auto& c : cases) {
    EXPECT_EQ(fs::status(*folder / c.name).permissions(), c.expected) << c.name;
    EXPECT_EQ(test::read(*folder / c.name), c.name);
  }
  // This entry was added without a Unix mode, so the test does not fix its exact permissions, just
  // that it gains neither set-id bits nor the owner's execute bit.
  EXPECT_EQ(fs::status(*folder / "files/unmarked").permissions() & (set_id_bits() | fs::perms::owner_exec),
            fs::perms::none);
}

#endif

}  // namespace
}  // namespace zor
