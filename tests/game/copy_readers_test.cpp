/*
 * Checks how a game copy is found and read, from a folder on disk or from a zip archive, into a
 * FileSet that maps upper-case file names to their contents. The folder tests build small trees in
 * a temporary directory, locate the folder holding GAME.EXE and pass it on to the folder reader.
 * The zip tests assemble archives in memory, sometimes patch one entry's header data, and write
 * them out before reading. Failures come back as error values whose wording the player sees, so
 * many tests compare the text as well as the outcome.
 */
#include <gtest/gtest.h>

#include "game/copy_readers.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"
#ifdef __linux__
#include "unreadable_entry.hpp"
#endif

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ZipBuilder;

// Starts with the closing parenthesis because the message puts the reason in brackets before it:
// "Can't unpack PIC.DAX from that zip (reason" and then this text. Tests match it with ends_with,
// leaving the reason free to vary.
const std::string UNPACK_ADVICE =
    "). Old zips sometimes use a packing method we can't read: unzip it yourself and pick the folder instead.";

std::vector<std::string> names_of(const FileSet& files) {
  std::vector<std::string> out;
  for (const auto& [name, content] : files) out.push_back(name);
  return out;
}

TEST(FindGameFolder, SearchesThreeLevelsBelowThePickedFolder) {
  TempDir t;
  test::write(t / "a/b/c/d/game.exe", "x");
  // Both trees are searched with a limit of 3. From "a" the game lies in b/c/d, exactly three
  // levels down; from "deep" it lies in a/b/c/d, one level too many.
  test::write(t / "deep/a/b/c/d/GAME.EXE", "x");
  auto found = find_game_folder(t / "a", 3);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, t / "a/b/c/d");

  const auto too_deep = find_game_folder(t / "deep", 3);
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error(), "No GAME.EXE in that folder (or the folders inside it).");
  // A folder that does not exist gives an error value too, not an exception.
  EXPECT_FALSE(find_game_folder(t / "missing", 3).has_value());
}

// The search goes by the entry's name alone, in any letter case, while the reader takes only
// files. So the two steps can disagree: the folder is found, and the set read from it has no
// GAME.EXE. Code that uses the set must not assume the key is there.
TEST(FindGameFolder, AFolderNamedGameExeCountsAndTheCopyThenLacksIt) {
  TempDir t;
  fs::create_directories(t / "copy/Game.Exe");
  test::write(t / "copy/PIC.DAX", "pic");
  auto found = find_game_folder(t.path(), 3);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, t / "copy");
  auto files = read_folder_copy(*found);
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(names_of(*files), std::vector<std::string>{"PIC.DAX"});
}

#ifdef __linux__
TEST(FindGameFolder, AnEntryThatCannotBeReadIsPassedOver) {
  // Listed in byte order: the unreadable entry comes after the first one (libstdc++ cannot list
  // a folder whose first entry fails) and before the game.
  TempDir t;
  // Two layouts get the same pair of leading entries: "here" has the game beside the unreadable
  // entry, "above" has it one folder further down. The search must get past the bad entry both to
  // see a sibling file and to descend into a sibling folder.
  for (const char* folder : {"here", "above"}) {
    test::write(t / folder / "0 first", "");
    test::write(t / folder / "1 unreadable", "");
  }
  test::write(t / "here/GAME.EXE", "x");
  test::write(t / "above/copy/GAME.EXE", "x");
  {
    test::UnreadableEntry broken(t / "here", "1 unreadable");
    std::vector<std::string> listed;
    std::error_code ec;
    for (fs::directory_iterator it(t / "here", ec), end; !ec && it != end; it.increment(ec))
      listed.push_back(platform::display(it->path().filename()));
    ASSERT_EQ(listed, std::vector<std::string>{"0 first"}) << "the stand-in for an unreadable entry is in place";
  }
  const struct {
    const char* picked;
    const char* found;
  } cases[] = {{"here", "here"}, {"above", "above/copy"}};
  for (const auto& c : cases) {
    test::UnreadableEntry broken(t / c.picked, "1 unreadable");
    const auto found = find_game_folder(t / c.picked, 3);
    ASSERT_TRUE(found.has_value()) << c.picked;
    EXPECT_EQ(*found, t / c.found);
  }
  // With the third argument true the failure persists, so the search gives up and reports no game
  // although GAME.EXE is in that folder. A search that retried without a limit would hang here.
  test::UnreadableEntry given_up(t / "here", "1 unreadable", true);
  EXPECT_FALSE(find_game_folder(t / "here", 3).has_value()) << "a listing that keeps failing ends";
}
#endif

// Each extra entry rules out one shortcut: saves and settings are not game files, ECL4.DAX looks
// like one by its extension only, SKY.DAX has a known name but is a folder, and sub/HEAD.DAX has a
// known name but lies a level too deep.
TEST(ReadFolderCopy, TakesKnownFilesInUpperCaseAndIgnoresTheRest) {
  TempDir t;
  test::write(t / "game.exe", "exe");
  test::write(t / "Pic.Dax", "pic");
  test::write(t / "disk.1", "disk");
  test::write(t / "SAVEGAME.DAT", "save");
  test::write(t / "GAME.CFG", "cfg");
  test::write(t / "ECL4.DAX", "not a game file");
  fs::create_directories(t / "SKY.DAX");
  test::write(t / "sub/HEAD.DAX", "deeper");
  auto files = read_folder_copy(t.path());
  ASSERT_TRUE(files.has_value()) << files.error();
  EXPECT_EQ(*files, (FileSet{{"DISK.1", "disk"}, {"GAME.EXE", "exe"}, {"PIC.DAX", "pic"}}));
}

TEST(ReadFolderCopy, RefusesAHugeFileWithoutReadingIt) {
  TempDir t;
  test::write(t / "GAME.EXE", "exe");
  {
    // Sparse: the test costs no disk space, and only the bound keeps the reader from taking 65 MiB.
    test::write(t / "TITLE.DAX", "");
    // One byte past the limit, the smallest size that must be refused.
    fs::resize_file(t / "TITLE.DAX", MAX_GAME_FILE_SIZE + 1);
  }
  const auto files = read_folder_copy(t.path());
  ASSERT_FALSE(files.has_value());
  EXPECT_NE(files.error().find("TITLE.DAX is far larger than any game file."), std::string::npos) << files.error();
}

#ifndef _WIN32
TEST(ReadFolderCopy, FollowsLinksToFilesAndFolders) {
  TempDir t;
  test::write(t / "real/GAME.EXE", "exe");
  test::write(t / "elsewhere/pic", "pic");
  fs::create_directory_symlink(t / "real", t / "linked");
  fs::create_symlink(t / "elsewhere/pic", t / "real/PIC.DAX");
  // Depth 0 allows the picked folder itself and nothing below it, so the link has to be followed
  // as the starting point. The file link inside is then read by its own name, PIC.DAX, not by its
  // target's name "pic".
  auto found = find_game_folder(t / "linked", 0);
  ASSERT_TRUE(found.has_value());
  auto files = read_folder_copy(*found);
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(*files, (FileSet{{"GAME.EXE", "exe"}, {"PIC.DAX", "pic"}}));
}
#endif

TEST(ReadGameCopy, ChoosesTheReaderByKind) {
  TempDir t;
  test::write(t / "copy/sub/GAME.EXE", "exe");
  const std::string zip = ZipBuilder().file("GAME.EXE", "zipped").build();
  test::write(t / "COPY.ZIP", zip);
  // Holds the same valid archive as COPY.ZIP, so its refusal shows that the extension decides, not
  // the content. The extension counts in any letter case.
  test::write(t / "copy.zip.bak", zip);

  auto folder = read_game_copy(t / "copy");
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->at("GAME.EXE"), "exe");
  auto capitals = read_game_copy(t / "COPY.ZIP");
  ASSERT_TRUE(capitals.has_value());
  EXPECT_EQ(capitals->at("GAME.EXE"), "zipped");
  for (const char* refused : {"copy.zip.bak", "nothing here"}) {
    const auto r = read_game_copy(t / refused);
    ASSERT_FALSE(r.has_value()) << refused;
    EXPECT_EQ(r.error(), "Please pick the game's folder, or a .zip file of it.");
  }
}

class ReadZipCopy : public ::testing::Test {
 protected:
  // Overwrites the same copy.zip on each call, so one test can read several archives in turn, each
  // result depending on the last archive written.
  Result<FileSet> read(const std::string& archive) {
    test::write(t / "copy.zip", archive);
    return read_zip_copy(t / "copy.zip");
  }
  TempDir t;
};

// Length is that of the whole entry name: OLDGAME/game.exe has 16 characters and
// OLDGAME/BACKUP/GAME.EXE has 23, so OLDGAME/ becomes the prefix even though the backup comes
// first. Only files directly under that prefix are taken, which leaves out SAVES/SKY.DAX and
// OLDGAMES/HEAD.DAX.
TEST_F(ReadZipCopy, ReadsTheFolderOfTheShortestGameExeEntry) {
  const auto files = read(ZipBuilder()
                              .file("OLDGAME/BACKUP/GAME.EXE", "backup")
                              .file("PIC.DAX", "outside the prefix")
                              .folder("OLDGAME/")
                              .file("OLDGAME/SAVES/SKY.DAX", "deeper")
                              .file("OLDGAME/game.exe", "exe", ZipBuilder::Method::Stored)
                              .file("OLDGAME/Pic.Dax", "pic")
                              .file("OLDGAME/README.TXT", "ignored")
                              .file("OLDGAME/DISK.1", "disk")
                              .file("OLDGAMES/HEAD.DAX", "a longer folder name")
                              .build());
  ASSERT_TRUE(files.has_value()) << files.error();
  EXPECT_EQ(*files, (FileSet{{"DISK.1", "disk"}, {"GAME.EXE", "exe"}, {"PIC.DAX", "pic"}}));

  // With GAME.EXE at the top the prefix is empty, and files without a folder belong to the copy.
  const auto root = read(ZipBuilder().file("SUB/GAME.EXE", "sub").file("GAME.EXE", "root").file("PIC.DAX", "p").build());
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(*root, (FileSet{{"GAME.EXE", "root"}, {"PIC.DAX", "p"}}));

  // Both names have 11 characters. On a tie the earlier entry in the archive wins, not the
  // alphabetically first.
  const auto first = read(ZipBuilder().file("BB/GAME.EXE", "bb").file("AA/GAME.EXE", "aa").build());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->at("GAME.EXE"), "bb");
}

// Names are compared as bytes because their encoding is unknown: folding case beyond ASCII would
// need a code page. Hence "spiel" matches "SPIEL", but byte 0x84 does not match 0x8E although they
// are the same letter in two cases.
TEST_F(ReadZipCopy, PrefixMatchesAsciiLettersInAnyCaseAndOtherBytesExactly) {
  // 0x8E is "Ä" in code page 437 and not UTF-8 on its own; 0x84 is "ä".
  const auto files = read(ZipBuilder()
                              .file("SPIEL \x8E/GAME.EXE", "exe")
                              .file("SPIEL \x8E/PIC.DAX", "pic")
                              .file("spiel \x8E/SKY.DAX", "other case")
                              .file("SPIEL \x84/HEAD.DAX", "another letter")
                              .build());
  ASSERT_TRUE(files.has_value()) << files.error();
  EXPECT_EQ(*files, (FileSet{{"GAME.EXE", "exe"}, {"PIC.DAX", "pic"}, {"SKY.DAX", "other case"}}));
}

// As older Windows zip tools write them, and as DOS reads folder names: in any case.
TEST_F(ReadZipCopy, FoldersSplitAtBackslashesAndMatchInAnyCase) {
  struct Case {
    const char* what;
    ZipBuilder zip;
    FileSet expected;
  };
  // In the last case both GAME.EXE names are 12 characters long and the earlier one, in OLD, is
  // expected; old/PIC.DAX then joins it despite the other case and separator. Grimholt2 in the
  // first case shows that a folder name must match whole, not just at its start.
  const std::vector<Case> cases = {
      {"backslashes",
       ZipBuilder()
           .folder("Grimholt\\")
           .file("Grimholt\\GAME.EXE", "exe")
           .file("Grimholt\\Pic.Dax", "pic")
           .file("Grimholt\\SAVES\\SKY.DAX", "deeper")
           .file("Grimholt2\\HEAD.DAX", "another folder")
           .file("ITEM.DAX", "outside"),
       {{"GAME.EXE", "exe"}, {"PIC.DAX", "pic"}}},
      {"folder names in another case, either separator",
       ZipBuilder()
           .file("GRIMHOLT/GAME.EXE", "exe")
           .file("Grimholt/PIC.DAX", "pic")
           .file("grimholt\\SKY.DAX", "sky")
           .file("Grimholt/saves/HEAD.DAX", "deeper"),
       {{"GAME.EXE", "exe"}, {"PIC.DAX", "pic"}, {"SKY.DAX", "sky"}}},
      {"the shortest GAME.EXE whatever its separators",
       ZipBuilder().file("OLD\\GAME.EXE", "old").file("A\\B\\GAME.EXE", "deeper").file("old/PIC.DAX", "pic"),
       {{"GAME.EXE", "old"}, {"PIC.DAX", "pic"}}},
  };
  for (const auto& c : cases) {
    const auto files = read(c.zip.build());
    ASSERT_TRUE(files.has_value()) << c.what << ": " << files.error();
    EXPECT_EQ(*files, c.expected) << c.what;
  }
}

// Names no copy has: none of them is taken, not even as the GAME.EXE that picks the folder.
TEST_F(ReadZipCopy, NamesThatClimbOutOrAreAbsoluteArePassedOver) {
  // Covers parent steps, drive paths with and without a separator, rooted paths and a network
  // share, with both separators. "Grimholt\..\" is refused as well, though it would resolve to the
  // top of the archive: a ".." part is enough.
  for (const char* folder : {"..\\", "../", "C:\\", "C:", "\\", "/", "\\\\server\\share\\", "Grimholt\\..\\",
                             "Grimholt/../../", "D:\\Grimholt\\"}) {
    const std::string prefix(folder);
    const auto alone = read(ZipBuilder().file(prefix + "GAME.EXE", "exe").file(prefix + "PIC.DAX", "pic").build());
    ASSERT_FALSE(alone.has_value()) << prefix;
    EXPECT_EQ(alone.error(), "No GAME.EXE in that zip.") << prefix;

    // Beside the copy's own GAME.EXE, which then picks the folder, even as the longer name.
    const auto beside = read(ZipBuilder()
                                 .file(prefix + "GAME.EXE", "climbed")
                                 .file(prefix + "PIC.DAX", "climbed")
                                 .file("Grimholt\\GAME.EXE", "exe")
                                 .file("Grimholt\\SKY.DAX", "sky")
                                 .build());
    ASSERT_TRUE(beside.has_value()) << prefix << ": " << beside.error();
    // By length alone C:GAME.EXE, with 10 characters, would beat Grimholt\GAME.EXE with 17, so
    // unusable names must be dropped before the shortest is chosen. Any "climbed" content or a
    // PIC.DAX in the result would mean one slipped through.
    EXPECT_EQ(*beside, (FileSet{{"GAME.EXE", "exe"}, {"SKY.DAX", "sky"}})) << prefix;
  }
}

TEST_F(ReadZipCopy, RefusesWhatItCannotUse) {
  const auto not_zip = read("this is not a zip archive at all");
  ASSERT_FALSE(not_zip.has_value());
  EXPECT_TRUE(not_zip.error().starts_with("Can't read that zip: ")) << not_zip.error();

  // The trailing slash makes GAME.EXE/ a folder entry, which does not count in a zip, unlike a
  // folder of that name on disk.
  const auto no_exe = read(ZipBuilder().file("PIC.DAX", "p").file("GAME.EXE/", "").build());
  ASSERT_FALSE(no_exe.has_value());
  EXPECT_EQ(no_exe.error(), "No GAME.EXE in that zip.");

  const auto missing = read_zip_copy(t / "absent.zip");
  ASSERT_FALSE(missing.has_value());
  // A file that cannot be opened is reported differently from one that opens but is no zip: no
  // "Can't read that zip" is put before the system's message.
  EXPECT_FALSE(missing.error().starts_with("Can't")) << "the system's text alone: " << missing.error();
  EXPECT_NE(missing.error().find("(os error "), std::string::npos);
}

TEST_F(ReadZipCopy, RefusesEntriesItCannotUnpackAndNamesThem) {
  // Large enough that the declared sizes below can miss on either side: 200,001 is one byte too
  // many, 1000 far too few.
  const std::string big(200'000, 'x');
  const std::string archive = ZipBuilder()
                                  .file("GAME.EXE", "exe")
                                  .file("PIC.DAX", big, ZipBuilder::Method::Deflate)
                                  .file("SKY.DAX", "stored content", ZipBuilder::Method::Stored)
                                  .build();
  struct Case {
    const char* what;
    std::string entry;
    test::EntryPatch patch;
  };
  // Each case spoils one entry of the same archive and leaves GAME.EXE intact, so a single bad
  // game file must fail the whole read rather than be left out. The CRC is tried with both
  // methods, since stored data involves no inflating that could fail first.
  const std::vector<Case> cases = {
      {"imploded", "PIC.DAX", {.method = 6}},
      {"encrypted", "PIC.DAX", {.mark_encrypted = true}},
      {"bad CRC, Deflate", "PIC.DAX", {.break_crc = true}},
      {"bad CRC, stored", "SKY.DAX", {.break_crc = true}},
      {"declared larger", "PIC.DAX", {.declared_size = 200'001}},
      {"declared smaller", "PIC.DAX", {.declared_size = 1000}},
      {"declared beyond the bound", "PIC.DAX", {.declared_size = 0xF0000000u}},
  };
  for (const auto& c : cases) {
    const auto files = read(test::patch_entry(archive, c.entry, c.patch));
    ASSERT_FALSE(files.has_value()) << c.what;
    EXPECT_TRUE(files.error().starts_with("Can't unpack " + c.entry + " from that zip (")) << c.what << ": " << files.error();
    EXPECT_TRUE(files.error().ends_with(UNPACK_ADVICE)) << c.what;
  }
  // The control: the failures above come from the patches, not from the archive itself.
  EXPECT_TRUE(read(archive).has_value()) << "the unpatched archive reads";
}

TEST_F(ReadZipCopy, AnEntryInflatingFarBeyondItsDeclaredSizeIsCutOff) {
  // 16 MiB of zeros pack into a few kilobytes; the archive claims 4 KiB.
  const std::string bomb(16u << 20, '\0');
  const std::string archive = ZipBuilder().file("GAME.EXE", "exe").file("TITLE.DAX", bomb).build();
  // Makes sure the zeros really were compressed; otherwise the entry would not inflate beyond its
  // packed size and the test would show little.
  ASSERT_LT(archive.size(), 1u << 20);
  const auto files = read(test::patch_entry(archive, "TITLE.DAX", {.declared_size = 4096}));
  ASSERT_FALSE(files.has_value());
  // The reason is checked here too: the data outgrows the declared 4096 bytes, so the read must
  // fail on size and not, say, on a later checksum.
  EXPECT_TRUE(files.error().starts_with("Can't unpack TITLE.DAX from that zip (more data than the zip declares)"))
      << files.error();
}

}  // namespace
}  // namespace zor
