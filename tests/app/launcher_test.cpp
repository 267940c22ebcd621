// The model's own duties: it alone writes the settings, each change at once, and a failed write
// is said.
#include <gtest/gtest.h>

#include "app/launcher.hpp"
#include "support/launcher_access.hpp"
#include "support/temp_dir.hpp"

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

}  // namespace
}  // namespace zor
