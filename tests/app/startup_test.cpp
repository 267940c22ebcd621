#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/import.hpp"
#include "core/build_constants.hpp"
#include "core/data_folder.hpp"
#include "app/handover.hpp"
#include "app/launcher.hpp"
#include "app/startup.hpp"
#include "support/launcher_access.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

struct StartupTest : ::testing::Test {
  test::TempDir dir;
  std::string zip = test::ZipBuilder()
                        .folder("dosbox/")
                        .file("dosbox/dosbox" + std::string(EXE_SUFFIX), "emulator")
                        .folder("files/")
                        .file("files/ZOR.COM", "hall")
                        .build();
  // A view into the bytes of `zip`, not a copy: `zip` has to be declared before it and stay
  // unchanged while a test runs.
  PayloadArchive payload{std::span(reinterpret_cast<const unsigned char*>(zip.data()), zip.size()),
                         "123456789abc"};
  const Environment none;  // no ZOR_ variable set

  // Stand-ins for the two steps that reach outside the data folder, recording what they got.
  std::vector<std::string> calls;
  // Empty means the install went well; a test sets it before run_startup to play a failure.
  std::optional<std::string> install_message;
  StartupServices services{
      [this](const platform::Path& own, const platform::Path& data) {
        calls.push_back("install " + own.filename().string() + " into " + platform::display(data));
        return install_message;
      },
      [this](std::string dos_version, std::string base) {
        calls.push_back("check with dos_version " + dos_version + " at " + base);
        // The report is sent before the receiver is handed out, so it is waiting at the first
        // try_receive and no thread or delay is involved.
        auto [sender, receiver] = make_channel<UpdateCheckReport>();
        sender.send(UpdateCheckReport{{"from the stand-in"}, std::nullopt, std::nullopt});
        return Task<UpdateCheckReport>(std::move(receiver));
      }};
};

TEST_F(StartupTest, DataFolderComesFromZorDataUnchanged) {
  Environment env;
  env.data = platform::os_from_utf8("some/relative dir");
  EXPECT_EQ(resolve_data_dir(env), platform::Path("some/relative dir"));
  // A variable that is set but empty still counts and gives an empty path; only an unset one, as
  // after the reset below, leads to the default folder.
  env.data = platform::OsString();
  EXPECT_EQ(resolve_data_dir(env), platform::Path());
  env.data.reset();
  EXPECT_EQ(resolve_data_dir(env).filename(), platform::Path("ZOR Ascendra"));
}

TEST_F(StartupTest, FirstStartMakesFolderSettingsAndPayload) {
  // Neither folder level exists yet, and the name holds a space and a non-ASCII letter.
  const auto data = dir / "deep/new folder é";
  const Launcher launcher(run_startup({data, std::nullopt, none}, payload, services));
  EXPECT_TRUE(launcher.status().text.empty()) << launcher.status().text;
  ASSERT_TRUE(launcher.runtime()) << launcher.runtime().error();
  EXPECT_EQ(test::read(launcher.runtime()->emulator), "emulator");
  EXPECT_EQ(launcher.settings().launcher_version, "0.2.2");
  const std::string saved = test::read(data / "settings.json");
  // Pins the file's layout at seven line ends, which the comparison with format_settings alone
  // would not notice changing.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 7) << saved;
  EXPECT_EQ(saved, format_settings(launcher.settings()));
}

TEST_F(StartupTest, InstallAndUpdateCheckGetTheirInputs) {
  Settings s;
  s.dos_version = "1.5.0";
  ASSERT_TRUE(save_settings(dir.path(), s));
  // The environment as the entry point read it, not as it is later.
  Environment env;
  // Given without a final slash; the expectations below have one, so the base is completed on the
  // way.
  env.update_base = platform::os_from_utf8("http://127.0.0.1:9/at-start");
  // Differs from `env`, so a second look at the real environment would show up in the recorded
  // address.
  test::ScopedEnv later("ZOR_UPDATE_BASE", platform::os_from_utf8("http://127.0.0.1:9/later/"));
  StartupResult r = run_startup({dir.path(), std::nullopt, env}, payload, services);
  const auto own = platform::own_program_path();
  ASSERT_TRUE(own);
  const std::string install = "install " + own->filename().string() + " into " + platform::display(dir.path());
  EXPECT_EQ(calls, std::vector<std::string>{install});
  Launcher launcher(std::move(r));
  EXPECT_EQ(launcher.updates().base, "http://127.0.0.1:9/at-start/") << "the self-update's too";
  // The check starts in the second frame, when the first is on screen, with the dos_version of
  // that moment.
  LauncherTestAccess::record(launcher, DosPrograms{{}, "1.5.1"});
  // The first poll must add no call, the second starts the check, and the third must not start
  // another. By then the report has been taken up and its error is in the log.
  launcher.poll();
  EXPECT_EQ(calls, std::vector<std::string>{install});
  launcher.poll();
  EXPECT_EQ(calls, (std::vector<std::string>{install, "check with dos_version 1.5.1 at http://127.0.0.1:9/at-start/"}));
  launcher.poll();
  EXPECT_EQ(calls.size(), 2u) << "once";
  EXPECT_NE(test::read(dir / "update.log").find("from the stand-in"), std::string::npos);
}

TEST_F(StartupTest, InstallProblemIsAnErrorAndALaunchArgumentsImportReplacesIt) {
  install_message = "Couldn't make the shortcuts.";
  EXPECT_EQ(Launcher(run_startup({dir.path(), std::nullopt, none}, payload, services)).status(),
            StatusMessage::error("Couldn't make the shortcuts."));

  const auto missing = dir / "no such copy";
  // install_message is still set here, so the start has two messages to choose from and the
  // import's must win.
  StartupResult r = run_startup({dir.path(), missing.native(), none}, payload, services);
  GameContext game{r.data_dir, r.settings, r.runtime};
  // The expected text comes from running the same failing import directly. It uses the result's
  // own fields, so this has to happen before `r` is moved into the Launcher.
  const StatusMessage import_message = import_game_copy(game, missing);
  EXPECT_EQ(Launcher(std::move(r)).status(), import_message);
}

TEST_F(StartupTest, UnmakeableDataFolderIsReportedAndStartupGoesOn) {
  // A plain file stands where a parent folder is needed, so creating the data folder fails.
  test::write(dir / "file-in-the-way", "x");
  const auto data = dir / "file-in-the-way/data";
  const Launcher launcher(run_startup({data, std::nullopt, none}, payload));
  const StatusMessage& status = launcher.status();
  EXPECT_TRUE(status.is_error);
  EXPECT_TRUE(status.text.starts_with("Can't make " + platform::display(data) + ": ")) << status.text;
  // The system's error text closes with a parenthesis, so a second message appended after it would
  // break this match.
  EXPECT_TRUE(status.text.ends_with(")")) << "the settings' own failure adds nothing: " << status.text;
  EXPECT_FALSE(launcher.runtime());
}

TEST_F(StartupTest, LauncherVersionIsRaisedNeverLowered) {
  struct Case {
    const char* stored;
    const char* after;
  };
  // Empty, unreadable and lower versions are replaced, an equal one stays. Parts compare as
  // numbers: "0.10" beats "0.2.2" because 10 is more than 2, although as plain text it would sort
  // lower. A higher version keeps its exact spelling, suffix included.
  for (const Case c : {Case{"", "0.2.2"}, Case{"garbage", "0.2.2"}, Case{"0.1.9", "0.2.2"},
                       Case{"0.2.2", "0.2.2"}, Case{"0.10", "0.10"}, Case{"1.0.0-beta", "1.0.0-beta"}}) {
    Settings s;
    s.launcher_version = c.stored;
    ASSERT_TRUE(save_settings(dir.path(), s));
    EXPECT_EQ(Launcher(run_startup({dir.path(), std::nullopt, none}, payload)).settings().launcher_version, c.after)
        << c.stored;
    // The value must have reached the file too, not just the model in memory.
    EXPECT_EQ(load_settings(dir.path()).launcher_version, c.after) << c.stored;
  }
}

TEST_F(StartupTest, HandOverOnlyToANewerOtherInstalledCopy) {
  const auto own = platform::own_program_path();
  ASSERT_TRUE(own);
  const auto installed = installed_program_path(dir.path());
  Settings s;
  s.launcher_version = "9.0.0";
  ASSERT_TRUE(save_settings(dir.path(), s));
  EXPECT_FALSE(handover_target(dir.path(), *own)) << "no installed copy";
  // The content is no real program; handover_target only chooses a path here and starts nothing.
  test::write(installed, "copy");
  EXPECT_EQ(handover_target(dir.path(), *own), installed);
  EXPECT_FALSE(handover_target(dir.path(), installed)) << "running the installed copy";
  EXPECT_FALSE(handover_target(dir.path(), Result<platform::Path>(fail("no own path"))));
  // Now the stored version equals the running one, and the installed copy that was chosen above is
  // no longer a target.
  s.launcher_version = "0.2.2";
  ASSERT_TRUE(save_settings(dir.path(), s));
  EXPECT_FALSE(handover_target(dir.path(), *own)) << "not newer";
}

TEST_F(StartupTest, HandOverStartsTheInstalledCopyWithEveryArgument) {
  const auto installed = installed_program_path(dir.path());
  fs::copy_file(test::sibling_program("zor_argdump"), installed);
  Settings s;
  // A single number is enough to count as newer than the running version.
  s.launcher_version = "99";
  ASSERT_TRUE(save_settings(dir.path(), s));
  const auto out = dir / "args.txt";
  // Set before the hand-over, so that the started program inherits it and writes its arguments to
  // this file.
  test::ScopedEnv dump("ZOR_ARGDUMP_OUT", out.native());
  // Each argument is one that careless quoting would damage: spaces, both kinds of quotes,
  // non-ASCII letters, an empty argument that could vanish, and a final backslash that could
  // swallow a closing quote on Windows.
  const std::vector<platform::OsString> args = {
      platform::os_from_utf8("C:\\My Games\\grim.zip"), platform::os_from_utf8("it's \"quoted\""),
      platform::os_from_utf8("Ærø ünïcode"), platform::os_from_utf8(""),
      platform::os_from_utf8("trailing\\")};
  ASSERT_TRUE(hand_over(dir.path(), args));
  // The program runs on its own, so the test looks for its file up to 200 times, 50 ms apart,
  // about ten seconds in all.
  for (int i = 0; i < 200 && !fs::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The file can exist before its content is complete, hence a little more time before reading.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // One argument per line; the blank line is the empty argument.
  EXPECT_EQ(test::read(out),
            "C:\\My Games\\grim.zip\nit's \"quoted\"\nÆrø ünïcode\n\ntrailing\\\n");
}

TEST(SameProgram, ResolvesLinksAndDots) {
  test::TempDir dir;
  test::write(dir / "a/prog", "x");
  EXPECT_TRUE(same_program(dir / "a/prog", dir / "a/../a/./prog"));
  EXPECT_FALSE(same_program(dir / "a/prog", dir / "a/missing"));
  // Two missing paths count as the same program even under different names, while one missing path
  // beside an existing one does not.
  EXPECT_TRUE(same_program(dir / "missing1", dir / "missing2"));
}

}  // namespace
}  // namespace zor
