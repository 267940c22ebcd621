/*
 * Checks repair_game_files against a game folder whose files have been damaged, replaced or
 * blocked. The fixture writes one synthetic file set to the original folder and keeps the same set
 * in memory. The tests spoil something, call repair() and compare the returned status and the
 * folder's contents with what should be there.
 */
#include <gtest/gtest.h>

#include "core/dos_programs.hpp"
#include "game/file_set.hpp"
#include "game/game_copy.hpp"
#include "game/repair.hpp"
#include "game_fixture.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view REPAIRED = "Game files put back as you added them.";

class RepairGameFiles : public test::GameFixture {
 protected:
  RepairGameFiles() {
    copy = tools::make_synthetic_copy();
    EXPECT_TRUE(write_file_set(copy, original_folder()).has_value());
  }
  StatusMessage repair() {
    return operate([](GameContext& g) { return repair_game_files(g); });
  }
  FileSet copy;
};

TEST_F(RepairGameFiles, PutsTheFilesBackAndKeepsEverythingElse) {
  test::write(game_folder() / "PIC.DAX", "damaged");
  test::write(game_folder() / "SAVE1.DAT", "progress");
  test::write(game_folder() / "ZOR.CFG", "NAME=Ulf\r\nPHONE=old:1\r\n");

  EXPECT_EQ(repair(), StatusMessage::ok(std::string(REPAIRED)));
  for (const auto& [name, content] : copy) EXPECT_EQ(test::read(game_folder() / name), content) << name;
  EXPECT_EQ(test::read(game_folder() / "SAVE1.DAT"), "progress");
  // ZOR.CFG is rewritten rather than left alone: NAME survives, and a PORT line now follows it
  // where the old PHONE line stood.
  EXPECT_TRUE(test::read(game_folder() / "ZOR.CFG").starts_with("NAME=Ulf\r\nPORT=1\r\n"));
}

TEST_F(RepairGameFiles, PutsTheLaunchersDosProgramsBackAfterAnUpdate) {
  test::write(game_folder() / "ZOR.COM", "update 1.6.0");
  // The settings claim an installed update, so the test also sees that the recorded version goes
  // back together with the file.
  settings.installed["ZOR.COM"] = "0123";
  settings.dos_version = "1.6.0-abc";
  EXPECT_EQ(repair(), StatusMessage::ok(std::string(REPAIRED)));
  EXPECT_EQ(test::read(game_folder() / "ZOR.COM"), launcher_copy("ZOR.COM"));
  EXPECT_EQ(settings.dos_version, BUILTIN_DOS_VERSION);
}

TEST_F(RepairGameFiles, AnUnreadableOriginalWritesNothing) {
  test::write(game_folder() / "PIC.DAX", "damaged");
  fs::remove(original_folder() / "DISK.1");
  // Taken after the damage, so an equal snapshot means that even the damaged PIC.DAX was left as
  // it was.
  const auto before = test::snapshot(data_dir);
  const auto status = repair();
  EXPECT_TRUE(status.is_error);
  EXPECT_TRUE(status.text.starts_with(platform::display(original_folder() / "DISK.1") + ": ")) << status.text;
  EXPECT_EQ(test::snapshot(data_dir), before);
}

TEST_F(RepairGameFiles, AFailedWriteOrPreparationIsReported) {
  // A folder that bears a file's name makes writing that file fail without any change of
  // permissions.
  fs::create_directories(game_folder() / "SKY.DAX");
  const auto write_failed = repair();
  EXPECT_TRUE(write_failed.is_error);
  EXPECT_TRUE(write_failed.text.starts_with("SKY.DAX: ")) << write_failed.text;

  fs::remove(game_folder() / "SKY.DAX");
  runtime = fail("DOSBox is missing (x). Please download ZOR Ascendra again.");
  EXPECT_EQ(repair(), StatusMessage::error("DOSBox is missing (x). Please download ZOR Ascendra again."));
}

}  // namespace
}  // namespace zor
