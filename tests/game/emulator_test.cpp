#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/emulator.hpp"
#include "game/dosbox_dialect.hpp"
#include "core/build_constants.hpp"
#include "game/game_copy.hpp"
#include "game_fixture.hpp"
#include "support/zip_builder.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::GameFixture;
using test::ScopedEnv;

// These are compared as whole messages, so a change of wording in the launcher has to be made here
// as well. STOPPED also serves as a beginning: a reason found in DOSBox's log follows it after one
// space.
constexpr std::string_view PLAYING = "Playing. Close the game window or leave the Hall to come back here.";
constexpr std::string_view SETUP = "Setup is open: S saves, Esc closes it.";
constexpr std::string_view FAREWELL = "Game closed. Farewell - may your road be safe.";
constexpr std::string_view STOPPED = "DOSBox stopped with an error. \"Show DOSBox log\" under Advanced says why.";

// Splits at line feeds and drops them: "a\nb\n" gives "a" and "b", with start ending at 4, the
// text's size. Text after the last line feed is not returned but fails the expectation. Empty text
// gives no lines and passes.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every line ends with a line feed";
  return lines;
}

TEST(EmulatorConfig, IsTheFullConfigurationForTheRun) {
  Settings s;
  s.picture = Picture::Crt;
  s.fullscreen = true;
  const auto text = emulator_config(s, platform::path_from_utf8("/data/My Games/game"), false);
  ASSERT_TRUE(text.has_value());
  // The whole text is compared, so an added, missing or moved line fails too. The path goes
  // through platform::display here as well, to match the form the platform shows it in.
  EXPECT_EQ(*text,
            "[sdl]\nfullscreen = true\nwindow_size = large\n\n"
            "[render]\naspect = auto\ninteger_scaling = auto\nshader = crt-auto\n\n"
            "[dosbox]\nmachine = ega\nmemsize = 16\n\n"
            "[cpu]\ncore = normal\ncputype = 386\ncpu_cycles = 8000\n\n"
            "[mouse]\nmouse_capture = nomouse\n\n"
            "[serial]\nserial1 = modem listenport:0\n\n"
            "[dos]\nxms = true\nems = true\numb = true\n\n"
            "[autoexec]\nmount x \"" +
                platform::display(platform::path_from_utf8("/data/My Games/game")) +
                "\"\nx:\ncd \\ZOR\ncall ZORRUN\nexit\n");
}

TEST(EmulatorConfig, PictureModesFullScreenAndSetupChangeOnlyTheirLines) {
  struct Case {
    Picture picture;
    bool fullscreen;
    bool setup;
    // The numbers count lines from one, so line2 is index 1 of the split text and line34 is index
    // 33. A line added to the configuration above any of them shifts these indexes.
    std::string line2, line7, line8, line34;
  };
  const std::vector<Case> cases = {
      {Picture::Sharp, false, false, "fullscreen = false", "integer_scaling = off", "shader = sharp", "call ZORRUN"},
      {Picture::PixelPerfect, true, false, "fullscreen = true", "integer_scaling = vertical", "shader = sharp",
       "call ZORRUN"},
      {Picture::Crt, false, true, "fullscreen = false", "integer_scaling = auto", "shader = crt-auto", "ZORSETUP"},
  };
  Settings base;
  base.picture = Picture::Crt;
  base.fullscreen = true;
  const auto reference = lines_of(*emulator_config(base, "game", false));
  // Stops the test here if the count is off, because the loop below writes to fixed indexes up to
  // 33.
  ASSERT_EQ(reference.size(), 35u);
  for (const auto& c : cases) {
    Settings s;
    s.picture = c.picture;
    s.fullscreen = c.fullscreen;
    // Each case starts from the reference and replaces four lines. Comparing the complete list
    // then shows that the other 31 lines depend on neither picture, full screen nor setup.
    auto expected = reference;
    expected[1] = c.line2;
    expected[6] = c.line7;
    expected[7] = c.line8;
    expected[33] = c.line34;
    EXPECT_EQ(lines_of(*emulator_config(s, "game", c.setup)), expected) << c.line7 << " " << c.line34;
  }
}

TEST(EmulatorConfig, RefusesAPathThatWouldEndTheQuotesOrTheLine) {
  // The path stands between double quotes in the mount line of the start-up section. A quote would
  // close it early, and a line feed would turn the rest into commands of their own: the second
  // path would add an "exit" line and a "format" line. A lone carriage return is refused as well.
  for (const char* path : {"/home/a\"b/game", "/home/a\nexit\nformat c:/game", "/home/a\rb/game"}) {
    const auto text = emulator_config(Settings{}, platform::path_from_utf8(path), false);
    // An assertion that ends the test, since error() may be read only when there is no value.
    ASSERT_FALSE(text.has_value()) << path;
    EXPECT_TRUE(text.error().starts_with("DOSBox can't use a data folder whose path holds a double quote or a line break"));
  }
  // Apostrophes, spaces and letters beyond ASCII are no reason to refuse a path here.
  EXPECT_TRUE(emulator_config(Settings{}, platform::path_from_utf8("/home/O'Brien ü/game"), false).has_value());
}

// Runs the real start and watch against the stand-in emulator.
class RunEmulator : public GameFixture {
 protected:
  // The name becomes part of the paths under test. The game folder is made up front so that a test
  // can put files into it before its first run().
  explicit RunEmulator(std::string_view data_name = "data") : GameFixture(data_name) {
    fs::create_directories(game_folder());
  }
  // Returns once the start has been tried, without waiting for the game to end. After a start,
  // held has the process; after a refusal it is empty. With setup true the start-up section runs
  // ZORSETUP instead of ZORRUN.
  StatusMessage run(bool setup = false) {
    return operate([&](GameContext& g) { return run_emulator(g, held, setup); });
  }
  // Polls as the frames would, until the emulator has ended.
  StatusMessage wait_for_end() {
    // 6000 rounds of 10 ms give the process at least a minute, after which the test fails instead
    // of hanging.
    for (int i = 0; i < 6000; ++i) {
      // poll_emulator gives nothing both while the process runs and when none is held. Calling
      // this after a failed start would therefore use up the full minute, which is why callers
      // check the result of run() first.
      if (auto message = poll_emulator(held)) return *message;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the emulator did not end";
    return {};
  }
  // The stand-in's C runtime writes CRLF on Windows.
  std::string log() const {
    std::string text = test::read(data_dir / "dosbox.log");
    std::erase(text, '\r');
    return text;
  }

  // Filled by a successful run() and emptied by the poll that reports the end, so its state tells
  // whether a game is still being watched.
  std::optional<EmulatorProcess> held;
  // These keep values from the surrounding environment out of the tests. A test lays its own
  // ScopedEnv for the same name over them; being a local, it is destroyed before these members, so
  // the settings unwind in reverse order.
  ScopedEnv exit_code{"ZOR_FAKE_DOSBOX_EXIT", std::nullopt};
  ScopedEnv hold{"ZOR_FAKE_DOSBOX_HOLD", std::nullopt};
  ScopedEnv done{"ZOR_FAKE_DOSBOX_DONE", std::nullopt};
  ScopedEnv says{"ZOR_FAKE_DOSBOX_SAYS", std::nullopt};
  ScopedEnv version{"ZOR_FAKE_DOSBOX_VERSION", std::nullopt};
};

TEST_F(RunEmulator, PlaysAndReportsTheFarewellOnceTheEmulatorHasEnded) {
  const platform::Path release = temp / "release";
  ScopedEnv held_until("ZOR_FAKE_DOSBOX_HOLD", release.native());
  settings.picture = Picture::PixelPerfect;

  EXPECT_EQ(run(), StatusMessage::ok(std::string(PLAYING)));
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(fs::exists(game_folder() / "ZORRUN.BAT")) << "the game folder was prepared";
  // Index 6 is the integer_scaling line, which the picture mode decides, so this shows that the
  // settings reached the file on disk.
  EXPECT_EQ(lines_of(test::read(data_dir / "zor.conf"))[6], "integer_scaling = vertical");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(poll_emulator(held), std::nullopt) << "still running";
  EXPECT_TRUE(held.has_value());

  test::write(release, "");
  EXPECT_EQ(wait_for_end(), StatusMessage::ok(std::string(FAREWELL)));
  EXPECT_FALSE(held.has_value());
  EXPECT_EQ(poll_emulator(held), std::nullopt) << "nothing held, nothing to say";
  const std::string output = log();
  EXPECT_NE(output.find("fake-dosbox ran: call ZORRUN\n"), std::string::npos) << output;
  EXPECT_NE(output.find("fake-dosbox: output\n"), std::string::npos) << output;
  EXPECT_NE(output.find("fake-dosbox: errors\n"), std::string::npos) << output;
}

TEST_F(RunEmulator, SetupRunsZorsetupAndAnyNonZeroExitIsAnError) {
  ScopedEnv code("ZOR_FAKE_DOSBOX_EXIT", platform::os_from_utf8("3"));
  // The start still counts as a success, because the exit code becomes known only to a later poll.
  EXPECT_EQ(run(true), StatusMessage::ok(std::string(SETUP)));
  EXPECT_EQ(wait_for_end(), StatusMessage::error(std::string(STOPPED)));
  EXPECT_NE(log().find("fake-dosbox ran: ZORSETUP\n"), std::string::npos) << log();
}

// A player who deleted the game folder by hand, or an import cut short before it: PLAY and
// setup put the stored copy back first, and the game starts whole.
TEST_F(RunEmulator, AGameFolderThatHasGoneIsMadeWholeBeforeTheStart) {
  const FileSet copy = tools::make_synthetic_copy();
  ASSERT_TRUE(write_file_set(copy, original_folder()).has_value());
  for (const bool setup : {false, true}) {
    // Removed in both rounds, since the first one puts the folder back.
    ASSERT_TRUE(platform::remove_tree(data_dir / "game"));
    ASSERT_EQ(run(setup), StatusMessage::ok(std::string(setup ? SETUP : PLAYING)));
    // Checked before the wait: the files have to be whole by the time run() returns, not just by
    // the end of the game.
    for (const auto& [name, content] : copy) EXPECT_EQ(test::read(game_folder() / name), content) << name;
    EXPECT_EQ(wait_for_end(), StatusMessage::ok(std::string(FAREWELL)));
  }
}

TEST_F(RunEmulator, TheLogHoldsOnlyTheLastRun) {
  test::write(data_dir / "dosbox.log", "stale log of an earlier launcher\n");
  ASSERT_FALSE(run().is_error);
  wait_for_end();
  // Kept as a copy because the second run replaces the log. The first run has to drop the stale
  // text, and the second has to drop the first run's output.
  const std::string first = log();
  ASSERT_FALSE(run(true).is_error);
  wait_for_end();
  EXPECT_EQ(first.find("stale"), std::string::npos) << first;
  EXPECT_EQ(log().find("call ZORRUN"), std::string::npos) << log();
  EXPECT_NE(log().find("ZORSETUP"), std::string::npos) << log();
}

TEST_F(RunEmulator, AnEmulatorGoneSinceStartUpIsLookedForAgain) {
  ScopedEnv no_dosbox("ZOR_DOSBOX", std::nullopt);
  // With ZOR_DOSBOX unset and PATH naming a folder that was not made, the new search has nothing
  // to find.
  ScopedEnv empty_path("PATH", (temp / "empty bin").native());
  runtime->emulator = temp / "gone" / "dosbox";
  const auto status = run();
  EXPECT_EQ(status, StatusMessage::error(runtime->emulator_missing));
  EXPECT_TRUE(status.text.starts_with(PLATFORM_NAME == "windows" ? "DOSBox is missing (" : "DOSBox isn't installed: "))
      << status.text;
  EXPECT_FALSE(held.has_value());
  EXPECT_FALSE(fs::exists(data_dir / "zor.conf")) << "nothing is written without a DOSBox";

  // One installed since: found and started. Windows has no such place.
  if (PLATFORM_NAME == "windows") return;
  const platform::Path bin = temp / "bin";
  fs::create_directories(bin);
  fs::copy_file(test::sibling_program("zor_fake_dosbox"), bin / "dosbox-staging");
  // Lies over the PATH set above, so the second search sees this folder instead.
  ScopedEnv path("PATH", bin.native());
  ScopedEnv version("ZOR_FAKE_DOSBOX_VERSION", platform::os_from_utf8("dosbox-staging, version 0.83.0"));
  EXPECT_EQ(run(), StatusMessage::ok(std::string(PLAYING)));
  // The program found replaces the vanished one in runtime, and the dialect is that of the version
  // it answered with.
  EXPECT_EQ(runtime->emulator, bin / "dosbox-staging");
  EXPECT_EQ(runtime->dialect, DosboxDialect{});
  EXPECT_EQ(wait_for_end(), StatusMessage::ok(std::string(FAREWELL)));
}

TEST_F(RunEmulator, AProgramThatCannotStartIsReported) {
  runtime->emulator = temp / "not a program";
  // The file exists, so this is not the missing program of the test above: here the start itself
  // fails.
  test::write(runtime->emulator, "plain text");
  const auto status = run();
  EXPECT_TRUE(status.is_error);
  EXPECT_TRUE(status.text.starts_with("Couldn't start DOSBox: ")) << status.text;
  EXPECT_FALSE(held.has_value());
}

TEST_F(RunEmulator, AFailedPreparationStartsNothingAndLeavesTheLastRunsFiles) {
  test::write(data_dir / "zor.conf", "last run");
  test::write(data_dir / "dosbox.log", "last log");
  // A folder in the file's place makes writing GAME.CFG fail without relying on permissions, which
  // an administrator's account could bypass. The files checked below stay as they were only if
  // preparation comes before the configuration and the log are touched.
  fs::create_directories(game_folder() / "GAME.CFG");
  const auto status = run();
  EXPECT_TRUE(status.is_error);
  EXPECT_TRUE(status.text.starts_with("GAME.CFG: ")) << status.text;
  EXPECT_FALSE(held.has_value());
  EXPECT_EQ(test::read(data_dir / "zor.conf"), "last run");
  EXPECT_EQ(test::read(data_dir / "dosbox.log"), "last log");
}

TEST_F(RunEmulator, WhatCannotBeWrittenIsReported) {
  fs::create_directories(data_dir / "zor.conf");
  const auto conf = run();
  EXPECT_TRUE(conf.is_error);
  // Only this part is matched, as the number and wording of system errors differ between
  // platforms.
  EXPECT_NE(conf.text.find("(os error "), std::string::npos) << conf.text;
  // Cleared so that the second run gets past the configuration and is stopped by the log alone.
  fs::remove(data_dir / "zor.conf");
  fs::create_directories(data_dir / "dosbox.log");
  const auto log_blocked = run();
  EXPECT_TRUE(log_blocked.is_error);
  EXPECT_NE(log_blocked.text.find("(os error "), std::string::npos) << log_blocked.text;
  EXPECT_FALSE(held.has_value());
}

TEST_F(RunEmulator, AnEmulatorLetGoRunsOn) {
  const platform::Path release = temp / "release";
  const platform::Path finished = temp / "finished";
  ScopedEnv held_until("ZOR_FAKE_DOSBOX_HOLD", release.native());
  ScopedEnv report("ZOR_FAKE_DOSBOX_DONE", finished.native());
  ASSERT_FALSE(run().is_error);
  held.reset();
  test::write(release, "");
  for (int i = 0; i < 6000 && !fs::exists(finished); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(finished)) << "the emulator ran to its end after being let go";
}

TEST_F(RunEmulator, ARelativeOrEmptyDataFolderIsGivenAsAnAbsolutePath) {
  const platform::Path launcher_dir = fs::current_path();
  const platform::Path absolute = data_dir;
  // Where the launcher runs, and the data folder as ZOR_DATA names it from there.
  const std::pair<platform::Path, platform::Path> cases[] = {{temp.path(), absolute.filename()}, {absolute, ""}};
  // The first case runs from the parent folder with a plain name, the second from inside the data
  // folder with an empty path.
  for (const auto& [current, relative] : cases) {
    SCOPED_TRACE("ZOR_DATA=\"" + platform::display(relative) + "\"");
    fs::current_path(current);
    data_dir = relative;
    const auto status = run();
    // The current folder belongs to the whole process, and data_dir is used by log() and the next
    // round. Both are put back before any check, so a failure cannot leave them changed.
    fs::current_path(launcher_dir);
    data_dir = absolute;
    EXPECT_EQ(status, StatusMessage::ok(std::string(PLAYING)));
    if (!status.is_error) {
      EXPECT_EQ(wait_for_end(), StatusMessage::ok(std::string(FAREWELL))) << log();
    }
  }
}

// DOSBox ends with code 0 after failures of its own too (a configuration it could not read, a
// game folder it could not mount, classic DOSBox giving up); its log tells.
TEST_F(RunEmulator, DosboxsOwnFailureInItsLogIsAnError) {
  const std::string sdl_failure = "Exit to error: Can't init SDL No available video device";
  const std::string stamp = "2027-01-03 12:03:39.352 | ";
  const std::string conf_failure = "CONFIG: Can't open custom config file 'C:\\Users\\Ja?\\zor.conf'";
  const DosboxDialect classic{DosboxDialect::Kind::Classic, 0, 74};
  struct Case {
    std::string_view name;
    DosboxDialect dialect;
    std::string says;
    std::string_view exit_code;
    StatusMessage expected;
  };
  // Twenty lines push a failure line well away from the log's end. For classic DOSBox such a line
  // no longer counts, while Staging's CONFIG and MOUNT failures still do.
  std::string long_session;
  for (int i = 0; i < 20; ++i) long_session += "line " + std::to_string(i) + "\n";
  // The reason is the log line without its time stamp and without trailing spaces or line ends:
  // "2027-01-03 12:03:39.352 | MOUNT: Can't create drive from file. " is shown from "MOUNT" up to
  // the full stop.
  const auto stopped = [&](const std::string& why) { return StatusMessage::error(std::string(STOPPED) + " " + why); };
  const StatusMessage farewell = StatusMessage::ok(std::string(FAREWELL));
  const Case cases[] = {
      {"classic that gave up", classic, "---\n" + sdl_failure + "\n\n", "0", stopped(sdl_failure)},
      {"classic that gave up with a code", classic, sdl_failure + "\r\n", "1", stopped(sdl_failure)},
      {"classic that closed", classic, "Shutdown\n", "0", farewell},
      {"classic, the line long before the end", classic, sdl_failure + "\n" + long_session, "0", farewell},
      {"Staging's configuration not read", {}, stamp + conf_failure + "\n" + long_session, "0", stopped(conf_failure)},
      {"Staging's mount failed", {}, stamp + "MOUNT: Can't create drive from file. \n" + long_session, "0",
       stopped("MOUNT: Can't create drive from file.")},
      {"Staging's image not found", {DosboxDialect::Kind::Staging, 0, 82}, stamp + "MOUNT: Image file not found.\r\n",
       "0", stopped("MOUNT: Image file not found.")},
      {"Staging gave up", {}, stamp + "ABORT: RENDER: Error setting fallback shaders, exiting\n", "3",
       stopped("ABORT: RENDER: Error setting fallback shaders, exiting")},
      {"Staging that played", {}, stamp + "CONFIG: Loaded custom config file 'zor.conf'\n" + stamp + "atexit\n", "0",
       farewell},
      {"Staging with classic's words", {}, sdl_failure + "\n", "0", farewell},
      {"Staging with a code and nothing in its log", {}, "", "1", StatusMessage::error(std::string(STOPPED))},
  };
  for (const auto& c : cases) {
    // The dialect decides how the log is judged: the same "Exit to error" line is a failure under
    // classic and a farewell under the default dialect.
    runtime->dialect = c.dialect;
    ScopedEnv said("ZOR_FAKE_DOSBOX_SAYS", platform::os_from_utf8(c.says));
    ScopedEnv code("ZOR_FAKE_DOSBOX_EXIT", platform::os_from_utf8(c.exit_code));
    ASSERT_EQ(run(), StatusMessage::ok(std::string(PLAYING))) << c.name;
    EXPECT_EQ(wait_for_end(), c.expected) << c.name << "\n" << log();
  }
}

// ZORRUN.BAT writes the Hall program's failure down, as DOSBox closes with 0 after it too.
TEST_F(RunEmulator, TheHallProgramsFailureEndsTheGameWithWhatToTry) {
  const StatusMessage dropped = StatusMessage::error(
      "The line to the server dropped. PLAY calls again; if it keeps dropping, check your internet connection.");
  const StatusMessage no_call =
      StatusMessage::error("The call to the server failed. Check the server under Advanced and your internet connection.");
  const StatusMessage set_up = StatusMessage::error(
      "The Hall program's set-up is wrong (the DOSBox window said what). Check the server under Advanced, or press "
      "\"Repair game files\".");
  const StatusMessage farewell = StatusMessage::ok(std::string(FAREWELL));
  struct Case {
    std::string_view name;
    std::string ends;  // what ZORRUN.BAT wrote
    std::string_view exit_code;
    std::string says;  // DOSBox's log
    StatusMessage expected;
  };
  const std::string abort = "ABORT: RENDER: Error setting fallback shaders, exiting";
  // The file counts when it holds one known code, with or without a space after it: "2 " and "2"
  // both mean a failed call. Empty text, the unknown code 7 and two codes at once all end in the
  // farewell. DOSBox's own failure in the log outranks the code, and so does a non-zero exit code.
  const Case cases[] = {
      {"the line dropped", "1 \r\n", "0", "", dropped},
      {"the call failed", "2 \r\n", "0", "", no_call},
      {"the set-up is wrong", "3 \r\n", "0", "", set_up},
      {"written without the space", "2\r\n", "0", "", no_call},
      {"an empty file", "", "0", "", farewell},
      {"a code without a message", "7 \r\n", "0", "", farewell},
      {"two codes", "2 \r\n3 \r\n", "0", "", farewell},
      {"DOSBox's own failure comes first", "2 \r\n", "0", "2027-01-03 12:00:00.000 | " + abort + "\n",
       StatusMessage::error(std::string(STOPPED) + " " + abort)},
      {"then DOSBox's exit code", "2 \r\n", "1", "", StatusMessage::error(std::string(STOPPED))},
  };
  for (const auto& c : cases) {
    ScopedEnv ends("ZOR_FAKE_DOSBOX_HALL_ENDS", platform::os_from_utf8(c.ends));
    ScopedEnv code("ZOR_FAKE_DOSBOX_EXIT", platform::os_from_utf8(c.exit_code));
    ScopedEnv said("ZOR_FAKE_DOSBOX_SAYS", platform::os_from_utf8(c.says));
    ASSERT_EQ(run(), StatusMessage::ok(std::string(PLAYING))) << c.name;
    EXPECT_EQ(wait_for_end(), c.expected) << c.name << "\n" << log();
    // This holds for each case, including those where the code was unusable or something else
    // decided the message.
    EXPECT_FALSE(fs::exists(game_folder() / "ZORRUN.END")) << c.name << ": read once, then removed";
  }
}

TEST_F(RunEmulator, AnEndingLeftFromAnEarlierGameIsNotTakenForThisOne) {
  for (const bool setup : {false, true}) {
    test::write(game_folder() / "ZORRUN.END", "2 \r\n");
    ASSERT_FALSE(run(setup).is_error);
    EXPECT_FALSE(fs::exists(game_folder() / "ZORRUN.END")) << "removed before the start";
    EXPECT_EQ(wait_for_end(), StatusMessage::ok(std::string(FAREWELL))) << (setup ? "setup" : "play");
  }
}

// DOSBox's answer holds for the run while the program file is unchanged; no answer holds for no
// run, so the next PLAY asks again.
TEST_F(RunEmulator, DosboxIsAskedAgainAfterNoAnswerOrOnceItHasChanged) {
  const platform::Path dosbox = temp / ("dosbox" + std::string(EXE_SUFFIX));
  fs::copy_file(runtime->emulator, dosbox);
  runtime->emulator = dosbox;
  // Forgets the known dialect, so the first run has to ask for it.
  runtime->dialect.reset();
  const auto play_as = [&](std::string_view answer) {
    ScopedEnv says_version("ZOR_FAKE_DOSBOX_VERSION", platform::os_from_utf8(answer));
    const auto started = run();
    EXPECT_EQ(started, StatusMessage::ok(std::string(PLAYING))) << answer;
    if (!started.is_error) {
      EXPECT_EQ(wait_for_end(), StatusMessage::ok(std::string(FAREWELL))) << log();
    }
  };
  play_as("");  // a slow first start that said nothing in time
  EXPECT_EQ(runtime->dialect, std::nullopt) << "not kept";
  play_as("dosbox-staging, version 0.82.0");
  EXPECT_EQ(runtime->dialect, (DosboxDialect{DosboxDialect::Kind::Staging, 0, 82}));
  // Version 0.82 gets "windowresolution" where the default dialect gets "window_size", so the
  // answer has shaped the file that was written.
  EXPECT_NE(test::read(data_dir / "zor.conf").find("\nwindowresolution = large\n"), std::string::npos);
  // The answer differs on purpose: had the program been asked again, the dialect would now be
  // classic 0.74.
  play_as("DOSBox version 0.74-3");
  EXPECT_EQ(runtime->dialect, (DosboxDialect{DosboxDialect::Kind::Staging, 0, 82})) << "the same program, not asked";

  // Another build in its place.
  fs::remove(dosbox);
  fs::copy_file(test::sibling_program("zor_fake_dosbox"), dosbox);
  // The extra bytes make the file differ from the one it replaces, and the program still runs with
  // them at its end.
  test::write(dosbox, test::read(dosbox) + "another build");
  play_as("DOSBox version 0.74-3");
  EXPECT_EQ(runtime->dialect, (DosboxDialect{DosboxDialect::Kind::Classic, 0, 74}));
  // Classic DOSBox is given a configuration file under a name of its own.
  EXPECT_TRUE(fs::exists(data_dir / "zor-classic.conf"));
}

#ifndef _WIN32
// The Staging Flatpak with ZOR_DATA set but empty: the data folder is the current one, and the
// sandbox is given it by its absolute path (an empty one is refused by Flatpak).
TEST_F(RunEmulator, AFlatpakIsGivenTheDataFolderByItsAbsolutePath) {
  const platform::Path bin = temp / "bin";
  const platform::Path home = temp / "home";
  fs::create_directories(bin);
  fs::create_directories(home / ".local/share/flatpak/app/io.github.dosbox-staging");
  // Stands in for the flatpak command and writes down the arguments it was given, one to a line.
  fs::copy_file(test::sibling_program("zor_argdump"), bin / "flatpak");
  const platform::Path dumped = temp / "flatpak arguments.txt";
  ScopedEnv path("PATH", bin.native());
  ScopedEnv home_env("HOME", home.native());
  // Without XDG_DATA_HOME, the user's data folder is .local/share under HOME, where the
  // application folder was made above.
  ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnv dump("ZOR_ARGDUMP_OUT", dumped.native());

  // Start-up and PLAY with ZOR_DATA="" from inside the data folder, which lies outside home.
  const platform::Path launcher_dir = fs::current_path();
  const platform::Path absolute = data_dir;
  fs::current_path(absolute);
  // Asked of the system after the change, because the current folder can read differently from the
  // path used to enter it, for example when a symbolic link lies on the way.
  const platform::Path here = fs::current_path();
  // Has to outlive payload, whose span points into this string without owning it.
  const std::string archive = test::ZipBuilder().folder("files/").build();
  Environment env;
  env.files = runtime->files.native();
  const PayloadArchive payload{std::span(reinterpret_cast<const unsigned char*>(archive.data()), archive.size()),
                               "aaaaaaaaaaaa"};
  data_dir = "";
  runtime = resolve_runtime_paths(data_dir, payload, env);
  // A failure to resolve the paths becomes an ordinary error status, so the lines that restore the
  // folders run before the assertion can end the test.
  const auto status = runtime ? run() : StatusMessage::error(runtime.error());
  fs::current_path(launcher_dir);
  data_dir = absolute;
  ASSERT_EQ(status, StatusMessage::ok(std::string(PLAYING)));
  EXPECT_EQ(wait_for_end(), StatusMessage::ok(std::string(FAREWELL)));
  const std::string args = test::read(dumped);
  // An empty ZOR_DATA has to arrive as the full path in --filesystem. Only the beginning is
  // compared, which leaves later arguments free to change.
  EXPECT_TRUE(args.starts_with("run\n--filesystem=" + here.string() + "\nio.github.dosbox-staging\n--noprimaryconf\n"))
      << args;
}
#endif

// Data folders of players whose user names DOSBox cannot read as they stand: letters beyond
// ASCII, a '%' (which expands in the start-up section), a double quote (POSIX names only). The
// stand-in reads such paths no better than DOSBox does, and says so as DOSBox does.
class RunEmulatorInAwkwardPath : public RunEmulator, public ::testing::WithParamInterface<std::string_view> {
 protected:
  // GetParam is static, so it can be called here although the parameter base is constructed after
  // RunEmulator.
  RunEmulatorInAwkwardPath() : RunEmulator(GetParam()) {}
};

TEST_P(RunEmulatorInAwkwardPath, PlaysWithThePathsInFormsDosboxTakes) {
  ASSERT_EQ(run(), StatusMessage::ok(std::string(PLAYING)));
  EXPECT_EQ(wait_for_end(), StatusMessage::ok(std::string(FAREWELL))) << log();
  EXPECT_NE(log().find("fake-dosbox ran: call ZORRUN"), std::string::npos) << log();

  // The DOSBox the payload carries lies in the data folder too.
  const platform::Path carried = data_dir / "app" / "dosbox" / ("dosbox" + std::string(EXE_SUFFIX));
  // In this second round the awkward name is part of the program's own path as well, not just of
  // the configuration and game paths.
  fs::create_directories(carried.parent_path());
  fs::copy_file(runtime->emulator, carried);
  runtime->emulator = carried;
  ASSERT_EQ(run(), StatusMessage::ok(std::string(PLAYING)));
  EXPECT_EQ(wait_for_end(), StatusMessage::ok(std::string(FAREWELL))) << log();

  // On a volume without short names (Windows: the stand-in finds its resources, as DOSBox
  // Staging does, only by names it can read).
  const StatusMessage started = operate([&](GameContext& g) {
    // run() gives no access to the context, so the start is spelled out here with the short-name
    // lookup replaced. The paths then have to work in some other form.
    g.short_path = no_short_path;
    return run_emulator(g, held, false);
  });
  ASSERT_EQ(started, StatusMessage::ok(std::string(PLAYING)));
  EXPECT_EQ(wait_for_end(), StatusMessage::ok(std::string(FAREWELL))) << log();
  EXPECT_NE(log().find("fake-dosbox ran: call ZORRUN"), std::string::npos) << log();
}

// The names cover letters beyond ASCII, an apostrophe with a percent sign, and a mix of both
// kinds. The double quote is left out on Windows, where file names cannot hold one; elsewhere the
// path needs another form to play, as emulator_config refuses that character.
INSTANTIATE_TEST_SUITE_P(UserNames, RunEmulatorInAwkwardPath,
                         ::testing::Values("Jaś Иван", "O'Brien & 100%", "Dätä O'Brien's folder"
#ifndef _WIN32
                                           ,
                                           "a\"b"
#endif
                                           ));

}  // namespace
}  // namespace zor
