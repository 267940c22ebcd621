// The model's own duties: the settings it owns are written, and a failed write is said.
#include <gtest/gtest.h>

#include "app/launcher.hpp"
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

TEST(LauncherSettings, AChangeIsSavedAndAnEditNeverLeftIsSavedWhenTheWindowCloses) {
  test::TempDir dir{"model"};
  {
    Launcher launcher(started_in(dir.path()));
    launcher.change_settings([](Settings& s) { s.fullscreen = true; });
    EXPECT_TRUE(load_settings(dir.path()).fullscreen);
    // What a text field does while it has the focus: the record changes, nothing is written.
    launcher.settings.server = "typed.example:5000";
    EXPECT_NE(load_settings(dir.path()).server, "typed.example:5000");
    Launcher moved = std::move(launcher);  // only the holder writes on closing
  }
  EXPECT_EQ(load_settings(dir.path()).server, "typed.example:5000");
  EXPECT_TRUE(load_settings(dir.path()).fullscreen);
}

TEST(LauncherSettings, AFailedSaveIsOnTheStatusLine) {
  test::TempDir dir{"model"};
  fs::create_directories(dir / "settings.json");  // a folder where the file should be
  Launcher launcher(started_in(dir.path()));
  launcher.change_settings([](Settings& s) { s.picture = Picture::Crt; });
  EXPECT_TRUE(launcher.status.is_error);
  EXPECT_TRUE(launcher.status.text.starts_with("Your settings couldn't be saved: ")) << launcher.status.text;
  EXPECT_EQ(launcher.settings.picture, Picture::Crt) << "the change holds for this run";
}

// After a self-update the new launcher reads and writes the same file from its start: the old
// one writes what it holds before it starts the new one, and nothing after.
TEST(LauncherSettings, AreSavedBeforeTheNewLauncherStartsAndNeverAfter) {
  test::TempDir dir{"model"};
  test::ScopedEnv dump("ZOR_ARGDUMP_OUT", (dir / "started.txt").native());
  {
    Launcher launcher(started_in(dir.path()));
    launcher.settings.server = "typed.example:5000";  // a field still being edited
    auto [sender, receiver] = make_channel<SelfUpdateOutcome>();
    launcher.updates.launcher_offer = LauncherOffer{};
    launcher.updates.launcher_download = LauncherDownload{std::make_shared<DownloadProgress>(0), std::move(receiver)};
    sender.send(test::sibling_program("zor_argdump"));
    ASSERT_TRUE(launcher.poll()) << launcher.status.text;
    EXPECT_EQ(load_settings(dir.path()).server, "typed.example:5000");

    // The new launcher's own record, and what this one's last frame and closing might still do.
    Settings newer = load_settings(dir.path());
    newer.server = "newer.example:5000";
    ASSERT_TRUE(save_settings(dir.path(), newer));
    launcher.change_settings([](Settings& s) { s.fullscreen = !s.fullscreen; });
    launcher.settings.server = "typed again.example:5000";
  }
  EXPECT_EQ(load_settings(dir.path()).server, "newer.example:5000");
}

}  // namespace
}  // namespace zor
