/*
 * Imports synthetic game copies from folders and zips and compares what lands in the data folder,
 * and the message shown, with what was handed in. A test builds a file set in memory, changes it
 * where needed, writes it below the temp folder and imports it. It then reads back two places: the
 * original folder, which keeps the stored copy, and the game folder, which the emulator runs from.
 * The tests work on the fixture's data folder and settings, so several import twice to see what a
 * later import keeps or replaces.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "game/digest_table.hpp"
#include "game/emulator.hpp"
#include "core/dos_programs.hpp"
#include "game/game_copy.hpp"
#include "game/import.hpp"
#include "game_fixture.hpp"
#include "support/zip_builder.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::GameFixture;

constexpr std::string_view ACCEPTED = "Your game files are in. Press Play!";
constexpr std::string_view WRONG_EXE =
    "This GAME.EXE isn't version 2.22. Grimholt Ascendra needs On Line Vellmark 2.22 (GAME.EXE of 439,000 bytes).";

// The accepting tests need the development table, which the synthetic copy matches.
bool synthetic_table() {
  // Runs the import's own check on an unmodified synthetic copy, so the answer depends on the
  // digest table built into this program.
  const auto copy = tools::make_synthetic_copy();
  return check_copy(copy).has_value();
}

// Adds the import, a full emulator run and a filtered folder listing to the game fixture. A
// derived fixture can give the data folder another name through the constructor.
class ImportGameCopy : public GameFixture {
 protected:
  explicit ImportGameCopy(std::string_view data_name = "data") : GameFixture(data_name) {}
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so with another digest table the accepting
    // tests are reported as skipped, not failed.
    if (!synthetic_table()) GTEST_SKIP() << "the build's digest table is not the synthetic one";
  }
  StatusMessage import(const platform::Path& path) {
    return operate([&](GameContext& g) { return import_game_copy(g, path); });
  }
  // PLAY as the window runs it: the game folder prepared, the stand-in DOSBox started and
  // watched to its end.
  StatusMessage play() {
    // Starts empty, is handed to run_emulator, and is then polled until poll_emulator gives a
    // closing message. A failed start returns at once, before any polling.
    std::optional<EmulatorProcess> held;
    const StatusMessage started = operate([&](GameContext& g) { return run_emulator(g, held, false); });
    if (started.is_error) return started;
    // 6000 rounds with a 10 ms sleep give the emulator at least 60 seconds before the test counts
    // as failed.
    for (int i = 0; i < 6000; ++i) {
      if (auto ended = poll_emulator(held)) return *ended;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the emulator did not end";
    return {};
  }
  // The stored copy of a folder: the 30 files, as test::snapshot lists them.
  std::map<std::string, std::string> stored(const platform::Path& folder) const {
    // Files outside the known names, such as saves and ZOR.CFG, are dropped here, so the result
    // can be compared directly with a file set. A check that nothing extra was stored has to use
    // the unfiltered snapshot.
    auto all = test::snapshot(folder);
    std::erase_if(all, [](const auto& item) { return !is_known_name(item.first); });
    return all;
  }
};

TEST_F(ImportGameCopy, StoresTheCopyTwiceAndPreparesTheGameFolder) {
  FileSet copy = tools::make_synthetic_copy({.game_exe_variant = 7, .with_disk1 = false});
  // The files sit one level below the folder that gets imported, so the import has to find the
  // game folder inside the picked one.
  const platform::Path picked = copy_folder(copy, "Grimholt/disk");
  test::write(picked / "SAVEGAME.DAT", "a save");

  EXPECT_EQ(import(temp / "Grimholt"), StatusMessage::ok(std::string(ACCEPTED)));

  FileSet expected = copy;
  // The copy was made without DISK.1, so the import must supply the default one: 29 files go in
  // and 30 are stored.
  expected["DISK.1"] = std::string(DISK1_DEFAULT);
  EXPECT_EQ(stored(original_folder()), expected);
  EXPECT_EQ(test::snapshot(original_folder()).size(), 30u) << "nothing but the 30 files";
  EXPECT_EQ(stored(game_folder()), expected);
  EXPECT_TRUE(game_copy_present(data_dir));
  EXPECT_EQ(test::read(game_folder() / "ZOR.COM"), launcher_copy("ZOR.COM"));
  EXPECT_TRUE(fs::exists(game_folder() / "GAME.CFG"));
  EXPECT_EQ(settings.dos_version, BUILTIN_DOS_VERSION);
  EXPECT_EQ(load_settings(data_dir).installed.size(), 3u);
}

TEST_F(ImportGameCopy, ReadsAZipAndKeepsItsOwnDisk1InUpperCase) {
  test::ZipBuilder zip;
  for (const auto& [name, content] : tools::make_synthetic_copy()) {
    std::string lower = name;
    // std::tolower is undefined for negative values other than EOF, hence the step through
    // unsigned char.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    zip.file("grimholt/" + lower, content);
  }
  zip.file("grimholt/readme.txt", "not stored");
  test::write(temp / "copy.zip", zip.build());

  EXPECT_EQ(import(temp / "copy.zip"), StatusMessage::ok(std::string(ACCEPTED)));
  EXPECT_EQ(stored(original_folder()), tools::make_synthetic_copy());
  EXPECT_EQ(test::read(game_folder() / "DISK.1"), tools::make_synthetic_copy().at("DISK.1"));
}

TEST_F(ImportGameCopy, ASecondCopyReplacesTheThirtyFilesAndNothingElse) {
  ASSERT_FALSE(import(copy_folder(tools::make_synthetic_copy(), "first")).is_error);
  test::write(game_folder() / "SAVE1.DAT", "progress");
  // Two lines a player may have changed. They must survive the second import unaltered and in
  // front, with the CONNECT line following them.
  test::write(game_folder() / "ZOR.CFG", "NAME=Ulf\r\nPORT=1\r\n");

  const FileSet second = tools::make_synthetic_copy({.game_exe_variant = 2});
  EXPECT_EQ(import(copy_folder(second, "second")), StatusMessage::ok(std::string(ACCEPTED)));
  EXPECT_EQ(stored(game_folder()), second);
  EXPECT_EQ(stored(original_folder()), second);
  EXPECT_EQ(test::read(game_folder() / "SAVE1.DAT"), "progress");
  EXPECT_TRUE(test::read(game_folder() / "ZOR.CFG").starts_with("NAME=Ulf\r\nPORT=1\r\nCONNECT=INTERNET\r\n"));
}

TEST_F(ImportGameCopy, ReimportingTheOriginalFolderItselfWorks) {
  ASSERT_FALSE(import(copy_folder(tools::make_synthetic_copy())).is_error);
  const auto before = stored(original_folder());
  // Source and destination are the same folder here, so an import that cleared the destination
  // before reading the source would lose the files.
  EXPECT_EQ(import(original_folder()), StatusMessage::ok(std::string(ACCEPTED)));
  EXPECT_EQ(stored(original_folder()), before);
}

TEST_F(ImportGameCopy, RefusedCopiesLeaveTheDataFolderAsItWas) {
  ASSERT_FALSE(import(copy_folder(tools::make_synthetic_copy(), "earlier")).is_error);
  test::write(game_folder() / "SAVE1.DAT", "progress");

  const auto without = [](std::initializer_list<const char*> names) {
    FileSet c = tools::make_synthetic_copy();
    for (auto n : names) c.erase(n);
    return c;
  };
  const auto damaged = [](FileSet c, std::initializer_list<const char*> names) {
    // One extra byte is enough to make a file differ. The names must still be in the set, because
    // operator[] would otherwise create a file holding only "!".
    for (auto n : names) c[n] += "!";
    return c;
  };
  struct Case {
    const char* what;
    FileSet copy;
    std::string message;
  };
  // The first case names its files out of order on purpose: WILDCOM.DAX is removed before
  // BACK.DAX, yet the message must list BACK.DAX first. In the last case a missing and a damaged
  // file go unmentioned because GAME.EXE differs too.
  const std::vector<Case> cases = {
      {"missing and different, in table order",
       damaged(without({"WILDCOM.DAX", "BACK.DAX"}), {"SKY.DAX", "8X8D.DAX"}),
       "This copy isn't complete 2.22 game files.\nMissing: BACK.DAX, WILDCOM.DAX"
       "\nDifferent from 2.22 (damaged or another version): 8X8D.DAX, SKY.DAX"},
      {"only missing", without({"PIC.DAX"}), "This copy isn't complete 2.22 game files.\nMissing: PIC.DAX"},
      {"only different", damaged(tools::make_synthetic_copy(), {"TITLE.DAX"}),
       "This copy isn't complete 2.22 game files.\nDifferent from 2.22 (damaged or another version): TITLE.DAX"},
      {"another GAME.EXE outweighs the rest", damaged(without({"PIC.DAX"}), {"GAME.EXE", "SKY.DAX"}),
       std::string(WRONG_EXE)},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Taken anew for each case, so a refusal that changes anything is reported under its own case.
    // The earlier import and the save give the snapshot something to lose.
    const auto before = test::snapshot(data_dir);
    const platform::Path folder = copy_folder(c.copy, "refused" + std::to_string(n++));
    EXPECT_EQ(import(folder), StatusMessage::error(c.message)) << c.what;
    EXPECT_EQ(test::snapshot(data_dir), before) << c.what;
  }

  // GAME.EXE a folder: found as the game folder, then missing from the copy.
  FileSet no_exe = without({"GAME.EXE"});
  const platform::Path folder = copy_folder(no_exe, "folder named GAME.EXE");
  fs::create_directories(folder / "GAME.EXE");
  const auto before = test::snapshot(data_dir);
  EXPECT_EQ(import(folder), StatusMessage::error("This copy isn't complete 2.22 game files.\nMissing: GAME.EXE"));
  EXPECT_EQ(test::snapshot(data_dir), before);
  EXPECT_EQ(import(temp / "nothing"), StatusMessage::error("Please pick the game's folder, or a .zip file of it."));
  EXPECT_EQ(test::snapshot(data_dir), before);
}

TEST_F(ImportGameCopy, AStoreFailureNamesTheFolderOrFile) {
  test::write(data_dir / "original", "a file where the folder goes");
  const auto folder_blocked = import(copy_folder(tools::make_synthetic_copy()));
  EXPECT_TRUE(folder_blocked.is_error);
  EXPECT_TRUE(folder_blocked.text.starts_with(platform::display(original_folder()) + ": ")) << folder_blocked.text;

  fs::remove(data_dir / "original");
  // A folder now stands where the file PIC.DAX has to be written, so the failure moves from the
  // original folder to a single file in the game folder.
  fs::create_directories(game_folder() / "PIC.DAX");
  const auto file_blocked = import(temp / "copy");
  EXPECT_TRUE(file_blocked.is_error);
  EXPECT_TRUE(file_blocked.text.starts_with("PIC.DAX: ")) << file_blocked.text;
  EXPECT_TRUE(game_copy_present(data_dir)) << "original was stored before the game folder failed";
}

// Zips as players have them: folders split at "\\" as older Windows tools write them, or
// named in another case beside GAME.EXE than beside the .DAX files. Each imports, and PLAY then
// runs the game.
TEST_F(ImportGameCopy, ZipsWithBackslashesOrFoldersInAnotherCaseImportAndPlay) {
  const FileSet copy = tools::make_synthetic_copy({.game_exe_variant = 4});
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> entry;
  } forms[] = {
      {"backslashes", [](const std::string& name) { return "Grimholt\\" + name; }},
      {"folders in two cases",
       [](const std::string& name) { return (name == "GAME.EXE" ? "GRIMHOLT/" : "Grimholt/") + name; }},
  };
  for (const auto& form : forms) {
    // Both trees go before each form, so the second cannot pass on files the first one left.
    ASSERT_TRUE(platform::remove_tree(original_folder()));
    ASSERT_TRUE(platform::remove_tree(data_dir / "game"));
    test::ZipBuilder zip;
    // An empty name yields the bare folder entry, "Grimholt\" or "Grimholt/", ahead of the files.
    zip.folder(form.entry(""));
    for (const auto& [name, content] : copy) zip.file(form.entry(name), content);
    test::write(temp / "players.zip", zip.build());

    EXPECT_EQ(import(temp / "players.zip"), StatusMessage::ok(std::string(ACCEPTED))) << form.what;
    EXPECT_EQ(stored(original_folder()), copy) << form.what;
    EXPECT_EQ(stored(game_folder()), copy) << form.what;
    EXPECT_TRUE(game_copy_present(data_dir)) << form.what;
    EXPECT_EQ(play(), StatusMessage::ok("Game closed. Farewell - may your road be safe.")) << form.what;
  }
}

// Quotes, spaces and letters beyond ASCII in every path involved.
class ImportIntoAwkwardPaths : public ImportGameCopy {
 protected:
  // Puts the umlauts, spaces and apostrophe into the data folder's own path, while the test below
  // does the same for the folder and the zip it imports.
  ImportIntoAwkwardPaths() : ImportGameCopy("Dätä O'Brien's folder") {}
};

TEST_F(ImportIntoAwkwardPaths, FolderAndZipCopiesAreStored) {
  const FileSet copy = tools::make_synthetic_copy();
  EXPECT_EQ(import(copy_folder(copy, "Spiel 'Grimholt' ü")), StatusMessage::ok(std::string(ACCEPTED)));
  ASSERT_TRUE(tools::write_copy_zip(copy, temp / "Kopie 'ü'.zip").has_value());
  EXPECT_EQ(import(temp / "Kopie 'ü'.zip"), StatusMessage::ok(std::string(ACCEPTED)));
  EXPECT_EQ(stored(game_folder()), copy);
}

}  // namespace
}  // namespace zor
