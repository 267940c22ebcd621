#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "core/window_icon.hpp"
#include "core/build_constants.hpp"
#include "core/data_folder.hpp"
#include "app/icon_files.hpp"
#include "app/self_install.hpp"
#include "platform/desktop.hpp"
#include "support/temp_dir.hpp"

#ifndef _WIN32
#include <png.h>
#endif

namespace zor {
namespace {

namespace fs = std::filesystem;

const std::string SHORTCUT_NAME = std::string(APP_NAME) + (PLATFORM_NAME == "windows" ? ".lnk" : ".desktop");

const std::regex SYSTEM_ERROR_TEXT(R"(.+ \(os error \d+\))");

bool present(const platform::Path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Waits for a path to disappear, for at most `limit`.
bool gone_within(const platform::Path& path, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (present(path)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

#ifndef _WIN32
// What a PNG file holds as RGBA rows, or nothing when it is no PNG `size` pixels a side.
std::vector<unsigned char> png_pixels(const std::string& file, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  if (image.width != static_cast<png_uint_32>(size) || image.height != static_cast<png_uint_32>(size)) {
    png_image_free(&image);
    return {};
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  return pixels;
}

// The window icon at `size` pixels a side, each pixel the nearest of the original.
std::vector<unsigned char> icon_scaled_to(int size) {
  const auto icon = window_icon_rgba();
  std::vector<unsigned char> out;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const std::size_t row = static_cast<std::size_t>(y * ICON_SIZE / size);
      const std::size_t at = (row * ICON_SIZE + x * ICON_SIZE / size) * 4;
      out.insert(out.end(), icon.begin() + at, icon.begin() + at + 4);
    }
  return out;
}
#endif

// A downloaded launcher (a real program file), a data folder, two shortcut places and, on
// Linux, the icon theme of a data home, all in a fresh temporary folder.
struct SelfInstallTest : ::testing::Test {
  test::TempDir dir{"install"};
  platform::Path download = dir / ("Downloads/zor-ascendra" + std::string(EXE_SUFFIX));
  platform::Path data = dir / "data \u00E9 'x'";
  platform::Path installed = installed_program_path(data);
  std::vector<platform::Path> shortcuts{dir / "Desktop" / SHORTCUT_NAME,
                                        dir / "share/applications" / SHORTCUT_NAME};
  std::vector<IconFile> icons;

  void SetUp() override {
    fs::create_directories(download.parent_path());
    fs::create_directories(dir / "Desktop");
    fs::copy_file(test::sibling_program("zor_argdump"), download);
#ifndef _WIN32
    icons = icon_files(dir / "share/icons/hicolor");
#endif
  }
};

TEST_F(SelfInstallTest, FirstRunCopiesTheProgramAndWritesTheShortcuts) {
  EXPECT_EQ(self_install(download, data, shortcuts, icons), std::nullopt);
  EXPECT_TRUE(test::read(installed) == test::read(download));
#ifndef _WIN32
  EXPECT_NE(fs::status(installed).permissions() & fs::perms::owner_exec, fs::perms::none);
  const std::string entry = platform::desktop_entry(fs::absolute(installed), fs::absolute(data), {APP_NAME, APP_ID});
  for (const auto& shortcut : shortcuts) {
    EXPECT_EQ(test::read(shortcut), entry);
    EXPECT_NE(fs::status(shortcut).permissions() & fs::perms::owner_exec, fs::perms::none);
  }
  // Each icon is the window icon at its size, under the name the entries give.
  ASSERT_FALSE(icons.empty());
  for (const auto& icon : icons) {
    EXPECT_TRUE(entry.contains("\nIcon=" + icon.path.stem().string() + "\n")) << icon.path;
    EXPECT_TRUE(png_pixels(test::read(icon.path), icon.size) == icon_scaled_to(icon.size)) << icon.path;
  }
#endif
}

TEST_F(SelfInstallTest, ProgramFromElsewhereReplacesTheInstalledCopyOrCarriesOnWithout) {
  ASSERT_EQ(self_install(download, data, shortcuts), std::nullopt);
  test::write(download, "a newer launcher");
  EXPECT_EQ(self_install(download, data, shortcuts), std::nullopt);
  EXPECT_EQ(test::read(installed), "a newer launcher");

  // A copy that cannot be made (here a folder is in the way) is no failure, and the
  // shortcuts are still written.
  fs::remove(installed);
  fs::create_directory(installed);
  for (const auto& shortcut : shortcuts) fs::remove(shortcut);
  EXPECT_EQ(self_install(download, data, shortcuts), std::nullopt);
  EXPECT_TRUE(fs::is_directory(installed));
#ifndef _WIN32
  for (const auto& shortcut : shortcuts) EXPECT_TRUE(present(shortcut));
#endif
}

TEST_F(SelfInstallTest, DataFolderThatCannotBeMadeStopsEverything) {
  test::write(dir / "a file", "in the way");
  const auto blocked = dir / "a file/data";
  const auto message = self_install(download, blocked, shortcuts);
  ASSERT_TRUE(message.has_value());
  EXPECT_TRUE(std::regex_match(*message, SYSTEM_ERROR_TEXT)) << *message;
  for (const auto& shortcut : shortcuts) EXPECT_FALSE(present(shortcut));
}

#ifndef _WIN32
TEST_F(SelfInstallTest, InstalledCopyRewritesShortcutsAndIconsOnlyWhenOneIsMissing) {
  ASSERT_EQ(self_install(download, data, shortcuts, icons), std::nullopt);
  // A missing icon brings back the entries too: those of an older launcher named none.
  for (const platform::Path& lost : {shortcuts[0], icons.front().path, icons.back().path}) {
    for (const auto& shortcut : shortcuts) test::write(shortcut, "edited by the player");
    EXPECT_EQ(self_install(installed, data, shortcuts, icons), std::nullopt);
    for (const auto& shortcut : shortcuts) EXPECT_EQ(test::read(shortcut), "edited by the player");

    fs::remove(lost);
    EXPECT_EQ(self_install(installed, data, shortcuts, icons), std::nullopt);
    for (const auto& shortcut : shortcuts)
      EXPECT_NE(test::read(shortcut), "edited by the player") << lost;
    for (const auto& icon : icons) EXPECT_TRUE(present(icon.path)) << lost;
  }

  // With no shortcut places nothing is looked up or written.
  EXPECT_EQ(self_install(installed, data, {}), std::nullopt);
}

TEST_F(SelfInstallTest, IconThatCannotBeWrittenLeavesTheEntriesWorking) {
  test::write(dir / "share/icons", "not a folder");
  EXPECT_EQ(self_install(download, data, shortcuts, icons), std::nullopt);
  for (const auto& shortcut : shortcuts) EXPECT_TRUE(present(shortcut));
  const auto written = write_icon_files(icons);
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(std::regex_match(written.error(), SYSTEM_ERROR_TEXT)) << written.error();
}

TEST_F(SelfInstallTest, ShortcutThatCannotBeWrittenIsReportedAndTheOthersAreWritten) {
  test::write(dir / "not a folder", "x");
  shortcuts[0] = dir / "not a folder" / SHORTCUT_NAME;
  EXPECT_EQ(self_install(download, data, shortcuts), "Couldn't make the shortcuts.");
  EXPECT_TRUE(present(shortcuts[1]));
}

TEST(ShortcutList, DesktopWhenItExistsThenTheApplicationsMenu) {
  test::TempDir home{"home"};
  test::ScopedEnv home_env("HOME", home.path().native());
  test::ScopedEnv data_home("XDG_DATA_HOME", (home / "data home").native());
  const auto menu_entry = home / "data home/applications/Grimholt Ascendra.desktop";
  EXPECT_EQ(shortcut_list(), std::vector<platform::Path>{menu_entry});
  fs::create_directory(home / "Desktop");
  EXPECT_EQ(shortcut_list(),
            (std::vector<platform::Path>{home / "Desktop/Grimholt Ascendra.desktop", menu_entry}));
}

// A Desktop the user or the locale renamed, as xdg-user-dirs records it; the last line wins and
// a line of another form is passed over.
TEST(ShortcutList, DesktopWhereTheUserDirsFileSaysItIs) {
  test::TempDir home{"home"};
  test::ScopedEnv home_env("HOME", home.path().native());
  test::ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);
  test::ScopedEnv data_home("XDG_DATA_HOME", (home / "data home").native());
  const auto menu_entry = home / "data home/applications/Grimholt Ascendra.desktop";
  fs::create_directories(home / "Schreib \"tisch\"");
  fs::create_directories(home / "elsewhere/Bureau");
  fs::create_directory(home / "Desktop");
  for (const auto& [file, desktop] : std::initializer_list<std::pair<std::string, platform::Path>>{
           {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreib \\\"tisch\\\"\"\n",
            home / "Schreib \"tisch\""},
           {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DESKTOP_DIR=\"" + (home / "elsewhere/Bureau").native() + "\"\n",
            home / "elsewhere/Bureau"},
           {"XDG_DESKTOP_DIR=relative/Desktop\nXDG_DOWNLOAD_DIR=\"$HOME/Schreib\"\n", home / "Desktop"}}) {
    test::write(home / ".config/user-dirs.dirs", file);
    EXPECT_EQ(shortcut_list(), (std::vector<platform::Path>{desktop / "Grimholt Ascendra.desktop", menu_entry}))
        << file;
  }
}

// Every size of the program file's icon group, in the theme every desktop falls back to.
TEST(ShortcutList, IconsInTheDataHomesIconTheme) {
  test::TempDir home{"home"};
  test::ScopedEnv home_env("HOME", home.path().native());
  for (const auto& [data_home, folder] :
       {std::pair{std::optional<platform::OsString>((home / "data home").native()), home / "data home"},
        {std::nullopt, home / ".local/share"}}) {
    test::ScopedEnv data_home_env("XDG_DATA_HOME", data_home);
    std::vector<std::pair<int, platform::Path>> listed;
    for (const auto& icon : icon_file_list()) listed.emplace_back(icon.size, icon.path);
    std::vector<std::pair<int, platform::Path>> expected;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
      const std::string square = std::to_string(size) + "x" + std::to_string(size);
      expected.emplace_back(size, folder / "icons/hicolor" / square / "apps/zor-ascendra.png");
    }
    EXPECT_EQ(listed, expected);
  }
}

TEST(ShowInExplorer, OpensTheAbsolutePathWithTheSystemOpener) {
  test::TempDir dir{"open"};
  // A stand-in opener that records its arguments, the file appearing whole.
  test::write(dir / "bin/xdg-open",
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ZOR_OPENED.part\"\n"
              "/bin/mv \"$ZOR_OPENED.part\" \"$ZOR_OPENED\"\n");
  fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
  test::ScopedEnv path("PATH", (dir / "bin").native());
  test::ScopedEnv opened("ZOR_OPENED", (dir / "opened").native());
  // A relative name starting with '-' must not reach the opener as an option.
  platform::show_in_file_manager("-dosbox.log");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!present(dir / "opened") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(test::read(dir / "opened"), (fs::current_path() / "-dosbox.log").native() + "\n");
}
#endif

// A first start whose copy fails (here: nothing to copy) installs no shortcut to a missing program
// (on Windows it stops before PowerShell would run).
TEST_F(SelfInstallTest, AFailedFirstCopyIsReportedAndMakesNoShortcut) {
  const auto message = self_install(dir / "vanished download", data, shortcuts, icons);
  ASSERT_TRUE(message);
  // The system's own text: on Windows its error code and sentence, not the C library's errno.
  constexpr int NOT_FOUND = 2;  // ERROR_FILE_NOT_FOUND, ENOENT
  EXPECT_EQ(*message, "Couldn't install ZOR Ascendra in " + platform::display(data) + ": " +
                          platform::os_error_text(NOT_FOUND));
  for (const auto& shortcut : shortcuts) EXPECT_FALSE(present(shortcut));
  EXPECT_FALSE(present(installed));
}

// The removal deletes exactly the data folder, whatever its name holds, after the launcher has
// had time to exit. Under Wine `timeout` is missing, so there the deletion comes at once.
TEST(RemoveEverything, DeletesTheShortcutsAndLaterExactlyTheDataFolder) {
  test::TempDir dir{"remove"};
#ifdef _WIN32
  // cmd would take '^' and '&' outside quotes, and '%...%' anywhere, for its own. (Wine's cmd
  // expands variables again inside a variable's value, which Windows does not, so under Wine
  // the name can only hold an undefined one.)
  const auto data = dir / "a^b & c! 100%ZOR_TEST_UNDEFINED% \u00E9";
  const auto victim = dir / "a";
#else
  const auto data = dir / "a b'c\"$(touch pwned)`touch pwned`;%^&";
  const auto victim = dir / "a b";
#endif
  test::write(data / "settings.json", "{}");
  test::write(data / "game/ZOR/GAME.EXE", "game");
  test::write(victim / "keep", "keep");
  const std::vector<platform::Path> shortcuts{dir / "one.lnk", dir / "two.lnk", dir / "absent.lnk"};
  test::write(shortcuts[0], "x");
  test::write(shortcuts[1], "x");
  // Icons beside another program's in a shared theme folder.
  const std::vector<IconFile> icons{{16, dir / "icons/16/zor.png"}, {32, dir / "icons/32/zor.png"}};
  for (const auto& icon : icons) test::write(icon.path, "png");
  test::write(dir / "icons/16/other.png", "keep");

  remove_everything(data, shortcuts, icons);
  EXPECT_FALSE(present(shortcuts[0]));
  EXPECT_FALSE(present(shortcuts[1]));
  for (const auto& icon : icons) EXPECT_FALSE(present(icon.path));
  EXPECT_EQ(test::read(dir / "icons/16/other.png"), "keep");
  EXPECT_TRUE(gone_within(data, std::chrono::seconds(20)));
  EXPECT_EQ(test::read(victim / "keep"), "keep");
  EXPECT_FALSE(present(dir / "pwned"));
  EXPECT_FALSE(present("pwned"));
}

}  // namespace
}  // namespace zor
