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

}  // namespace
}  // namespace zor
