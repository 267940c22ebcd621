/*
 * Stops a launcher swap after each of its steps, runs the next startup on what is left and checks
 * the folder. Every stop is tried with and without a launcher installed before. Each round works
 * in its own temporary folder: it takes snapshots, swaps, starts up, compares, and then swaps once
 * more to show that the way is free for the next update.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/data_folder.hpp"
#include "app/startup.hpp"
#include "support/starter.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"
#include "update/self_update.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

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
  // Uses a real program, since the test starts the result. The text appended below still lets it
  // run but makes each version's bytes distinct, so a comparison shows which one is installed.
  const std::string starter = test::read(test::sibling_program("zor_argdump"));
  const std::string newer = starter + "update 1";
  const std::string newest = starter + "update 2";

  for (const bool installed_before : {true, false}) {
    // The empty string matches no step and stands for a swap that runs to its end.
    for (const char* stop_after : {"written", "old removed", "moved aside", "moved in", ""}) {
      SCOPED_TRACE(fmt::format("installed before: {}, stopped after: \"{}\"", installed_before, stop_after));
      test::TempDir dir;
      const fs::path installed = installed_program_path(dir.path());
      if (installed_before) {
        test::copy_starter(installed);
        // A leftover from an earlier update, which must not be mistaken for the launcher to keep
        // or be there after startup.
        test::write(dir / old_program_name(), "launcher of the update before");
      }
      test::write(dir / "game/ZOR/ZOR.COM", "hall");
      test::write(dir / "original/GAME.EXE", "game");
      Settings settings;
      settings.launcher_version = "0.2.2";
      settings.dos_version = "1.5.0";
      settings.installed = {{"ZOR.COM", "0123"}};
      save_settings(dir.path(), settings);
      const std::string settings_before = test::read(dir / "settings.json");
      const auto game_before = test::snapshot(dir / "game");
      const auto original_before = test::snapshot(dir / "original");

      // Returning false at the chosen step makes the swap give up there, leaving the files as they
      // are at that moment. Only the round with the empty string is expected to yield a value.
      const auto outcome = swap_in_launcher(dir.path(), newer,
                                            [&](std::string_view step) { return step != stop_after; });
      EXPECT_EQ(outcome.has_value(), std::string_view(stop_after).empty());

      run_startup({dir.path(), std::nullopt}, payload);
      // After "moved in" the new program is already in place, although the swap itself gave no
      // result. Stops before that must leave the starter, or no program at all if there was none.
      const bool swapped = std::string_view(stop_after) == "moved in" || !*stop_after;
      if (installed_before || swapped) {
        EXPECT_EQ(test::read(installed), swapped ? newer : starter);
        EXPECT_TRUE(test::starts(installed));
      } else {
        EXPECT_FALSE(fs::exists(installed));
      }
      EXPECT_FALSE(fs::exists(dir / old_program_name()));
      EXPECT_FALSE(fs::exists(dir / "update"));
      EXPECT_EQ(test::read(dir / "settings.json"), settings_before);
      EXPECT_EQ(test::snapshot(dir / "game"), game_before);
      EXPECT_EQ(test::snapshot(dir / "original"), original_before);

      // No step callback this time: the swap must succeed from whatever state startup has left,
      // with no stray new program or update folder behind it.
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
