#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/data_folder.hpp"
#include "app/startup.hpp"
#include "support/children.hpp"
#include "support/starter.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"
#include "core/launcher_swap.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

// The self-update swap: the forward steps, their failures, the clean-up at the next start, and
// an interruption at every step.
struct LauncherSwap : ::testing::Test {
  test::TempDir dir;
  const std::string program = std::string(200000, 'P') + "new launcher";
  fs::path installed = installed_program_path(dir.path());
  fs::path fresh = dir / new_program_name();
  fs::path old = dir / old_program_name();
};

TEST_F(LauncherSwap, FailedMoveAsideKeepsTheInstalledProgram) {
  test::write(installed, "running launcher");
  test::write(old / "in the way", "x");  // a folder named like the old program cannot be removed
  const auto outcome = swap_in_launcher(dir.path(), program);
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().ends_with(")")) << "the system's error text: " << outcome.error();
  EXPECT_EQ(test::read(installed), "running launcher");
  EXPECT_EQ(test::read(fresh), program);
}

TEST_F(LauncherSwap, FailedMoveInGivesTheOldProgramBackAndCanBeRetried) {
  test::write(installed, "running launcher");
  const auto outcome = swap_in_launcher(dir.path(), program, [&](std::string_view step) {
    if (step == "moved aside") fs::remove(fresh);  // the rename of the new program will fail
    return true;
  });
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().ends_with(")")) << outcome.error();
  EXPECT_EQ(test::read(installed), "running launcher");
  EXPECT_FALSE(fs::exists(old));

  ASSERT_TRUE(swap_in_launcher(dir.path(), program));
  EXPECT_EQ(test::read(installed), program);
  EXPECT_EQ(test::read(old), "running launcher");
}

TEST_F(LauncherSwap, LeftoversGoAtTheNextStartAndAnInterruptedSwapIsRolledBack) {
  // A finished update: both leftovers go, the installed program stays.
  test::write(installed, "new launcher");
  test::write(old, "old launcher");
  test::write(dir / "update/part", "x");
  clean_after_self_update(dir.path());
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(dir / "update"));
  EXPECT_EQ(test::read(installed), "new launcher");

  // Died after moving the installed program aside: it comes back.
  fs::rename(installed, old);
  test::write(fresh, "downloaded");
  clean_after_self_update(dir.path());
  EXPECT_EQ(test::read(installed), "new launcher");
  EXPECT_FALSE(fs::exists(old));
}

// Another launcher is swapping right now, between moving the installed program aside and moving
// the new one in, when this one starts: nothing of the swap is touched. Once that launcher has
// ended, the next start rolls the swap back and the downloaded program goes.
TEST_F(LauncherSwap, ASwapRunningInAnotherLauncherIsLeftAloneUntilThatLauncherEnds) {
  test::TempDir helper("swapping");
  test::Child swapping = test::waiting_helper(helper / "release");
  ASSERT_TRUE(test::wait_for_file(helper / "args.txt")) << "the helper did not start";
  test::write(old, "installed launcher");
  test::write(fresh, program);
  fs::create_directories(dir / "update" / std::to_string(swapping.id()));
  const auto during = test::snapshot(dir.path());

  clean_after_self_update(dir.path());
  EXPECT_EQ(test::snapshot(dir.path()), during);

  test::write(helper / "release", "");
  EXPECT_EQ(swapping.wait(), 0);
  clean_after_self_update(dir.path());
  EXPECT_EQ(test::snapshot(dir.path()),
            (std::map<std::string, std::string>{{installed_program_name(), "installed launcher"}}));
}

// The launcher may die at any point of a self-update. Whatever point that is, the next start
// must leave a launcher program that runs, the player's settings and game files as they were,
// and nothing that stands in the way of the next update.
TEST(SelfUpdateInterrupted, NextStartLeavesALauncherThatRunsAndTouchesNothingElse) {
  const std::string zip =
      test::ZipBuilder().folder("dosbox/").file("dosbox/dosbox" + std::string(EXE_SUFFIX), "emu").build();
  const PayloadArchive payload{std::span(reinterpret_cast<const unsigned char*>(zip.data()), zip.size()),
                               "0123456789ab"};
  test::ScopedEnv no_dosbox("ZOR_DOSBOX", std::nullopt);
  test::ScopedEnv no_files("ZOR_FILES", std::nullopt);
  const std::string starter = test::read(test::sibling_program("zor_argdump"));
  const std::string newer = starter + "update 1";
  const std::string newest = starter + "update 2";

  for (const bool installed_before : {true, false}) {
    for (const char* stop_after : {"written", "old removed", "moved aside", "moved in", ""}) {
      SCOPED_TRACE(fmt::format("installed before: {}, stopped after: \"{}\"", installed_before, stop_after));
      test::TempDir dir;
      const fs::path installed = installed_program_path(dir.path());
      if (installed_before) {
        test::copy_starter(installed);
        test::write(dir / old_program_name(), "launcher of the update before");
      }
      test::write(dir / "game/ZOR/ZOR.COM", "hall");
      test::write(dir / "original/GAME.EXE", "game");
      Settings settings;
      settings.launcher_version = "0.2.2";
      settings.dos_version = "1.5.0";
      settings.installed = {{"ZOR.COM", "0123"}};
      ASSERT_TRUE(save_settings(dir.path(), settings));
      const std::string settings_before = test::read(dir / "settings.json");
      const auto game_before = test::snapshot(dir / "game");
      const auto original_before = test::snapshot(dir / "original");

      const auto outcome = swap_in_launcher(dir.path(), newer,
                                            [&](std::string_view step) { return step != stop_after; });
      EXPECT_EQ(outcome.has_value(), std::string_view(stop_after).empty());

      run_startup({dir.path(), std::nullopt, {}}, payload);
      const bool swapped = std::string_view(stop_after) == "moved in" || !*stop_after;
      if (installed_before || swapped) {
        EXPECT_EQ(test::read(installed), swapped ? newer : starter);
        EXPECT_TRUE(test::starts(installed));
      } else {
        EXPECT_FALSE(fs::exists(installed));
      }
      EXPECT_FALSE(fs::exists(dir / old_program_name()));
      EXPECT_FALSE(fs::exists(dir / new_program_name()));
      EXPECT_FALSE(fs::exists(dir / "update"));
      EXPECT_EQ(test::read(dir / "settings.json"), settings_before);
      EXPECT_EQ(test::snapshot(dir / "game"), game_before);
      EXPECT_EQ(test::snapshot(dir / "original"), original_before);

      const auto later = swap_in_launcher(dir.path(), newest);
      ASSERT_TRUE(later) << later.error();
      EXPECT_EQ(test::read(installed), newest);
      EXPECT_TRUE(test::starts(installed));
      EXPECT_FALSE(fs::exists(dir / new_program_name()));
      EXPECT_FALSE(fs::exists(dir / "update"));
    }
  }
}

}  // namespace
}  // namespace zor
