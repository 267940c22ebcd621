/*
 * Checks how a Hall update gets into the game folder and what is handed back for the launcher to
 * record. The fixture lays out an older installation with matching settings; a test then alters a
 * file or the version and runs the install. A success returns the status and the new list of
 * placed files, a failure returns the status alone, and the saved settings stay untouched either
 * way. A pending update adds the question of when it may be installed, and is used up by the
 * attempt.
 */
#include <gtest/gtest.h>

#include "core/digest.hpp"
#include "game/game_copy.hpp"
#include "update/hall_install.hpp"
#include "update/update_state.hpp"
#include "support/temp_dir.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

struct HallInstallTest : ::testing::Test {
  test::TempDir dir;
  // Built from `dir`, so it must stay declared after it: members are initialized in the order of
  // declaration.
  fs::path game = game_dir(dir.path());
  Settings settings;
  HallUpdate update{"1.6.0-0fd5254", {{"ZOR.COM", "new hall"}, {"HALL.DAX", "new data"}}};

  void SetUp() override {
    test::write(game / "ZOR.COM", "old hall");
    test::write(game / "HALL.DAX", "old data");
    test::write(game / "GAME.EXE", "game");
    settings.dos_version = "1.5.0";
    // ZORRUN.BAT is not part of the update, and "kept" is no real checksum, so finding it
    // unchanged in the result proves that foreign entries are carried over.
    settings.installed = {{"ZOR.COM", md5_hex("old hall")}, {"ZORRUN.BAT", "kept"}};
    ASSERT_TRUE(save_settings(dir.path(), settings));
  }
  void add_game_copy() {
    for (std::string_view name : REQUIRED_FILES) test::write(original_dir(dir.path()) / std::string(name), "x");
  }
};

TEST_F(HallInstallTest, FilesAreReplacedRecordedAndReported) {
  const auto unchanged_time = fs::last_write_time(game / "HALL.DAX") - std::chrono::hours(48);
  test::write(game / "HALL.DAX", "new data");
  // Set after the write, which would renew the time. Two days back, a rewrite shows even where
  // file times are coarse.
  fs::last_write_time(game / "HALL.DAX", unchanged_time);

  const HallInstall installed = install_hall_update(dir.path(), settings, update);
  EXPECT_EQ(installed.status, StatusMessage::ok("The Hall program (ZOR.COM) is updated to 1.6.0."));
  EXPECT_EQ(test::read(game / "ZOR.COM"), "new hall");
  EXPECT_EQ(fs::last_write_time(game / "HALL.DAX"), unchanged_time) << "an identical file is not rewritten";
  // HALL.DAX is recorded although it was not rewritten: the list tells what is in place, not what
  // was copied.
  EXPECT_EQ(installed.placed, (DosPrograms{{{"HALL.DAX", md5_hex("new data")},
                                            {"ZOR.COM", md5_hex("new hall")},
                                            {"ZORRUN.BAT", "kept"}},
                                           "1.6.0-0fd5254"}));
  EXPECT_EQ(load_settings(dir.path()), settings) << "the launcher records it, not the install";
  EXPECT_EQ(test::snapshot(game), (std::map<std::string, std::string>{
                                      {"GAME.EXE", "game"}, {"HALL.DAX", "new data"}, {"ZOR.COM", "new hall"}}))
      << "no .NEW file is left";
}

TEST_F(HallInstallTest, SecondFileThatCannotBeMovedStopsTheInstallation) {
  // A folder in the way: the ".NEW" file is written, renaming it over the folder fails.
  fs::remove(game / "HALL.DAX");
  // The update lists ZOR.COM first, so that file is already replaced when the install meets this
  // folder.
  test::write(game / "HALL.DAX" / "inside", "x");
  const HallInstall installed = install_hall_update(dir.path(), settings, update);
  const StatusMessage& status = installed.status;
  EXPECT_TRUE(status.is_error);
  EXPECT_TRUE(status.text.starts_with("Couldn't update ZOR.COM: HALL.DAX: ")) << status.text;
  EXPECT_TRUE(status.text.ends_with(")")) << "with the system's error text: " << status.text;
  EXPECT_EQ(test::read(game / "ZOR.COM"), "new hall") << "the first file stays replaced";
  EXPECT_FALSE(fs::exists(game / "HALL.DAX.NEW")) << "the staged file goes again, as everywhere";
  EXPECT_FALSE(installed.placed) << "the settings stay as they were";
  EXPECT_EQ(load_settings(dir.path()).dos_version, "1.5.0");
}

TEST_F(HallInstallTest, VersionWithoutSuffixIsShownWhole) {
  // No dash here, so nothing is cut off; the fixture's "1.6.0-0fd5254" is reported as "1.6.0".
  update.version = "2";
  EXPECT_EQ(install_hall_update(dir.path(), settings, update).status.text,
            "The Hall program (ZOR.COM) is updated to 2.");
}

TEST_F(HallInstallTest, PendingUpdateWaitsForNoGameAndAGameCopy) {
  UpdateState state;
  state.pending_hall_update = update;
  // The last two arguments are whether a game is running and whether a game copy is there. A
  // refusal returns nothing and leaves the update pending for a later call.
  EXPECT_FALSE(install_pending_hall_update(state, dir.path(), settings, false, false)) << "no game copy yet";
  add_game_copy();
  EXPECT_FALSE(install_pending_hall_update(state, dir.path(), settings, true, true)) << "a game runs";
  EXPECT_TRUE(state.pending_hall_update);
  EXPECT_EQ(test::read(game / "ZOR.COM"), "old hall");

  const auto installed = install_pending_hall_update(state, dir.path(), settings, false, true);
  ASSERT_TRUE(installed);
  EXPECT_FALSE(installed->status.is_error) << installed->status.text;
  EXPECT_TRUE(installed->placed);
  EXPECT_FALSE(state.pending_hall_update);
  EXPECT_EQ(test::read(game / "ZOR.COM"), "new hall");
  // The conditions are the same as in the successful call, but the update was used up by it.
  EXPECT_FALSE(install_pending_hall_update(state, dir.path(), settings, false, true));
}

TEST_F(HallInstallTest, FailedPendingUpdateIsConsumed) {
  add_game_copy();
  fs::remove(game / "ZOR.COM");
  // A folder in place of ZOR.COM makes the very first file fail.
  test::write(game / "ZOR.COM" / "inside", "x");
  UpdateState state;
  state.pending_hall_update = update;
  const auto installed = install_pending_hall_update(state, dir.path(), settings, false, true);
  ASSERT_TRUE(installed);
  EXPECT_TRUE(installed->status.is_error);
  EXPECT_FALSE(installed->placed);
  // A failed attempt clears the update too, so the same state does not try it again.
  EXPECT_FALSE(state.pending_hall_update);
}

}  // namespace
}  // namespace zor
