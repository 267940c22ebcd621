// The model's own duties: it alone writes the settings, each change at once, and a failed write
// is said; PLAY waits after an import that failed while storing.
#include <gtest/gtest.h>

#include "app/launcher.hpp"
#include "core/data_folder.hpp"
#include "core/dos_programs.hpp"
#include "game/game_copy.hpp"
#include "game/import.hpp"
#include "support/launcher_access.hpp"
#include "support/temp_dir.hpp"
#include "synthetic_copy.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

StartupResult started_in(const platform::Path& data_dir) {
  StartupResult r;
  r.data_dir = data_dir;
  r.settings = load_settings(data_dir);
  return r;
}

TEST(LauncherSettings, EachChangeIsSavedAtOnce) {
  test::TempDir dir{"model"};
  Launcher launcher(started_in(dir.path()));
  EXPECT_TRUE(fs::exists(dir / "settings.json")) << "the start records the settings";
  launcher.set_fullscreen(false);
  EXPECT_FALSE(load_settings(dir.path()).fullscreen);
  launcher.set_picture(Picture::Crt);
  EXPECT_EQ(load_settings(dir.path()).picture, Picture::Crt);
  launcher.set_server("my.host:6000");
  EXPECT_EQ(load_settings(dir.path()).server, "my.host:6000");
  // What a game operation or a Hall install hands back.
  LauncherTestAccess::record(launcher, DosPrograms{{{"ZOR.COM", "0123"}}, "1.6.0"});
  const Settings saved = load_settings(dir.path());
  EXPECT_EQ(saved.installed, (std::map<std::string, std::string>{{"ZOR.COM", "0123"}}));
  EXPECT_EQ(saved.dos_version, "1.6.0");
  EXPECT_EQ(saved, launcher.settings());
  EXPECT_FALSE(launcher.status().is_error) << launcher.status().text;
}

TEST(LauncherSettings, AFailedSaveIsOnTheStatusLine) {
  test::TempDir dir{"model"};
  fs::create_directories(dir / "settings.json");  // a folder where the file should be
  Launcher launcher(started_in(dir.path()));
  EXPECT_TRUE(launcher.status().text.starts_with("Your settings couldn't be saved: ")) << "at the start too";
  launcher.set_status("", false);
  launcher.set_picture(Picture::Crt);
  EXPECT_TRUE(launcher.status().is_error);
  EXPECT_TRUE(launcher.status().text.starts_with("Your settings couldn't be saved: ")) << launcher.status().text;
  EXPECT_EQ(launcher.settings().picture, Picture::Crt) << "the change holds for this run";

  // After an action's own error, which the player must still read.
  launcher.set_status(StatusMessage::error("DOSBox stopped with an error."));
  launcher.set_fullscreen(!launcher.settings().fullscreen);
  EXPECT_TRUE(launcher.status().text.starts_with("DOSBox stopped with an error. Your settings couldn't be saved: "))
      << launcher.status().text;
}

// After a self-update the new launcher reads and writes the same file from its start: the old
// one writes what it holds before it starts the new one, and nothing after.
TEST(LauncherSettings, AreSavedBeforeTheNewLauncherStartsAndNeverAfter) {
  test::TempDir dir{"model"};
  test::ScopedEnv dump("ZOR_ARGDUMP_OUT", (dir / "started.txt").native());
  {
    Launcher launcher(started_in(dir.path()));
    // A change whose save failed: the hand-off is its last chance.
    fs::rename(dir / "settings.json", dir / "aside.json");
    fs::create_directories(dir / "settings.json");
    launcher.set_server("typed.example:5000");
    ASSERT_TRUE(launcher.status().is_error);
    fs::remove(dir / "settings.json");
    fs::rename(dir / "aside.json", dir / "settings.json");

    auto [sender, receiver] = make_channel<SelfUpdateOutcome>();
    UpdateState& updates = LauncherTestAccess::updates(launcher);
    updates.launcher_offer = LauncherOffer{};
    updates.launcher_download = LauncherDownload{std::make_shared<DownloadProgress>(0), std::move(receiver)};
    sender.send(test::sibling_program("zor_argdump"));
    ASSERT_TRUE(launcher.poll()) << launcher.status().text;
    EXPECT_EQ(load_settings(dir.path()).server, "typed.example:5000");

    // The new launcher's own record, and what this one's last frame might still do.
    Settings newer = load_settings(dir.path());
    newer.server = "newer.example:5000";
    ASSERT_TRUE(save_settings(dir.path(), newer));
    launcher.set_fullscreen(!launcher.settings().fullscreen);
    launcher.set_server("typed again.example:5000");
    LauncherTestAccess::record(launcher, DosPrograms{{}, "9.9.9"});
  }
  EXPECT_EQ(load_settings(dir.path()).server, "newer.example:5000");
}

// A failed import says so and leaves PLAY hidden for the run, even with "original" stored whole;
// a copy refused before anything is written leaves things as they were. The next start goes by
// the files.
TEST(LauncherGameCopy, AnImportThatFailedWhileStoringIsNotReadyToPlay) {
  if (!check_copy(tools::make_synthetic_copy())) GTEST_SKIP() << "the build's digest table is not the synthetic one";
  test::TempDir dir{"model"};
  const platform::Path data = dir / "data";
  for (const auto name : DOS_PROGRAMS) test::write(dir / "files" / platform::path_from_utf8(name), "program");
  const auto start = [&] {
    StartupResult started = started_in(data);
    started.runtime = RuntimePaths{dir / "dosbox", dir / "files"};
    return Launcher(std::move(started));
  };
  ASSERT_TRUE(tools::write_copy_folder(tools::make_synthetic_copy(), dir / "copy"));
  const StatusMessage accepted = StatusMessage::ok("Your game files are in. Press Play!");
  const StatusMessage refused = StatusMessage::error("Please pick the game's folder, or a .zip file of it.");

  Launcher launcher = start();
  // A folder where a game file goes: "original" is stored whole, the game folder is not.
  fs::create_directories(game_dir(data) / "PIC.DAX");
  launcher.import(dir / "copy");
  EXPECT_TRUE(launcher.status().is_error);
  EXPECT_TRUE(launcher.status().text.starts_with("PIC.DAX: ")) << launcher.status().text;
  ASSERT_TRUE(game_copy_present(data));
  EXPECT_FALSE(launcher.game_ready());
  launcher.recheck_game_copy();  // the window comes to the front
  EXPECT_FALSE(launcher.game_ready());
  launcher.import(dir / "nothing");
  EXPECT_EQ(launcher.status(), refused);
  EXPECT_FALSE(launcher.game_ready()) << "a refused copy changes nothing";
  EXPECT_TRUE(start().game_ready()) << "the next start, where PLAY makes the game folder whole";

  fs::remove(game_dir(data) / "PIC.DAX");
  launcher.import(dir / "copy");
  EXPECT_EQ(launcher.status(), accepted);
  EXPECT_TRUE(launcher.game_ready());
  launcher.import(dir / "nothing");
  EXPECT_EQ(launcher.status(), refused);
  EXPECT_TRUE(launcher.game_ready()) << "the stored copy stays";
}

}  // namespace
}  // namespace zor
