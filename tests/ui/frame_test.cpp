// The frame function's order of steps: the emulator watch, the workers' messages, the Hall
// program update, repaints and drops.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

#include "game/game_copy.hpp"
#include "look/hall_picture.hpp"
#include "http_server.hpp"
#include "synthetic_copy.hpp"
#include "support/launcher_access.hpp"
#include "ui_fixture.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::UiTest;
using namespace look;

// The machine's proxy settings must not reach the local update server.
struct NoProxies {
  // Both spellings are covered because they are separate variables where names are case-sensitive.
  // Where they are one variable, the order still works: array elements are destroyed last to
  // first, so the first entry, which saw the machine's own value, restores it last.
  test::ScopedEnv vars[8] = {{"http_proxy", std::nullopt},  {"HTTP_PROXY", std::nullopt},
                             {"https_proxy", std::nullopt}, {"HTTPS_PROXY", std::nullopt},
                             {"all_proxy", std::nullopt},   {"ALL_PROXY", std::nullopt},
                             {"no_proxy", std::nullopt},    {"NO_PROXY", std::nullopt}};
};

// A game started through PLAY that runs until the test releases it.
struct HeldGame {
  // Here `hold` in the initializers is the parameter. The member of that name is declared after
  // `env` and so not yet built when `env` needs the path. Construct a HeldGame before PLAY is
  // clicked, so that the variable is set when the game starts, and give it a path where no file
  // exists yet.
  explicit HeldGame(const platform::Path& hold) : env("ZOR_FAKE_DOSBOX_HOLD", hold.native()), hold(hold) {}
  void end() { test::write(hold, ""); }
  test::ScopedEnv env;
  platform::Path hold;
};

// The size is what the progress percentage is measured against. The entry's name stays unset; a
// test that really downloads has to fill it in.
LauncherOffer offer(std::uint64_t size) {
  LauncherOffer o;
  o.version = "0.3.0";
  o.entry.size = size;
  return o;
}

TEST_F(UiTest, DropImportsTheFirstPathInEveryScreenButNotWhileBusy) {
  const auto copy = copy_folder(tools::make_synthetic_copy());
  app.show_help = true;
  // Only the first path is a game copy, and the help page is open: the import must neither look at
  // the second path nor depend on the main screen.
  window.drops = {copy, temp / "second"};
  frame();
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok("Your game files are in. Press Play!"));
  EXPECT_TRUE(game_copy_present(data_dir));

  HeldGame game(temp / "hold");
  app.show_help = false;
  frame();
  click("PLAY");
  ASSERT_TRUE(app.launcher.playing());
  // Taken after the click, so the comparison below shows that the refused drop left even the
  // status text alone.
  const StatusMessage playing = app.launcher.status();
  window.drops = {temp / "not a copy"};
  frame();
  EXPECT_EQ(app.launcher.status(), playing) << "a drop while busy is ignored without a message";
  game.end();
  ZOR_FRAMES_UNTIL(!app.launcher.playing());
}

TEST_F(UiTest, HallUpdateGoesInTheFrameTheGameEndsAndItsMessageWins) {
  add_game_copy();
  HeldGame game(temp / "hold");
  frame();
  click("PLAY");
  ASSERT_TRUE(app.launcher.playing());
  // Set only after the game is running. A game copy is already there, so a frame run earlier could
  // have installed the update before PLAY.
  LauncherTestAccess::updates(app.launcher).pending_hall_update = HallUpdate{"1.6.0-abc", {{"ZOR.COM", "new hall"}}};
  frame();
  EXPECT_TRUE(LauncherTestAccess::updates(app.launcher).pending_hall_update) << "nothing is installed while the game runs";

  game.end();
  ZOR_FRAMES_UNTIL(!app.launcher.playing());
  // No extra frame is run between the end of the game and these checks, so an install put off to a
  // later frame would fail here.
  EXPECT_FALSE(LauncherTestAccess::updates(app.launcher).pending_hall_update);
  // The message shows the version without its suffix: "1.6.0-abc" becomes "1.6.0". It also
  // replaces the farewell that a game's normal end leaves in the status.
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok("The Hall program (ZOR.COM) is updated to 1.6.0."));
  EXPECT_EQ(test::read(game_dir(data_dir) / "ZOR.COM"), "new hall");
}

// A game that crashes in the frame a pending update goes in: the player learns both.
TEST_F(UiTest, HallUpdateInTheFrameOfACrashKeepsTheCrashReport) {
  add_game_copy();
  HeldGame game(temp / "hold");
  // Like the hold file, the exit code goes through the environment and must be set before PLAY
  // starts the program.
  test::ScopedEnv crash("ZOR_FAKE_DOSBOX_EXIT", platform::os_from_utf8("3"));
  frame();
  click("PLAY");
  ASSERT_TRUE(app.launcher.playing());
  LauncherTestAccess::updates(app.launcher).pending_hall_update = HallUpdate{"1.6.0-abc", {{"ZOR.COM", "new hall"}}};
  game.end();
  ZOR_FRAMES_UNTIL(!app.launcher.playing());
  // The two messages are joined into one, and it stays an error: the update's success must not
  // hide the crash.
  EXPECT_EQ(app.launcher.status(), StatusMessage::error("DOSBox stopped with an error. \"Show DOSBox log\" under Advanced says why. "
                                             "The Hall program (ZOR.COM) is updated to 1.6.0."));
  EXPECT_EQ(test::read(game_dir(data_dir) / "ZOR.COM"), "new hall") << "installed in that frame all the same";
}

TEST_F(UiTest, HallUpdateWaitsForAGameCopy) {
  LauncherTestAccess::updates(app.launcher).pending_hall_update = HallUpdate{"1.6.0", {{"ZOR.COM", "new hall"}}};
  frame();
  EXPECT_TRUE(LauncherTestAccess::updates(app.launcher).pending_hall_update);
  window.drops = {copy_folder(tools::make_synthetic_copy())};
  // Two frames are allowed for taking the drop and then installing the update that was waiting for
  // it. The status checked below is the update's, so it comes after the import's own message.
  frame();
  frame();
  EXPECT_FALSE(LauncherTestAccess::updates(app.launcher).pending_hall_update);
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok("The Hall program (ZOR.COM) is updated to 1.6.0."));
}

TEST_F(UiTest, UpdateCheckReportIsTakenOnceAndShowsTheOffer) {
  auto [sender, receiver] = make_channel<UpdateCheckReport>();
  LauncherTestAccess::updates(app.launcher).update_check = std::move(receiver);
  // The sender is still alive and has sent nothing, so the frame must keep the receiver for a
  // later look.
  frame();
  EXPECT_TRUE(LauncherTestAccess::updates(app.launcher).update_check) << "nothing has arrived yet";
  EXPECT_FALSE(has_item("Update now"));

  // One report carries both a problem and an offer. The problem goes to update.log while the offer
  // still brings up the button, and the receiver is dropped once it has delivered.
  sender.send(UpdateCheckReport{{"launcher.txt: refused"}, offer(10), std::nullopt});
  frame();
  EXPECT_FALSE(LauncherTestAccess::updates(app.launcher).update_check);
  EXPECT_EQ(colour_of("New launcher 0.3.0 is ready."), LIGHT_GOLD);
  EXPECT_TRUE(item("Update now").enabled);
  EXPECT_NE(test::read(data_dir / "update.log").find("launcher.txt: refused"), std::string::npos);
}

TEST_F(UiTest, UpdateNowBlanksTheStatusShowsProgressAndAFailureBringsTheButtonBack) {
  NoProxies no_proxies;
  auto server = std::make_unique<test::HttpServer>();
  ASSERT_TRUE(server->running());
  LauncherTestAccess::updates(app.launcher).base = server->base();
  // Half the program arrives, then the server goes quiet until it stops.
  server->put("zor-ascendra-0.3.0", test::Reply::with_body(std::string(200, 'x')).stalling());
  // The declared size must match the 200 bytes served, so that the 100 that arrive read as 50%.
  // The name set on the next line must be the one the server was given above.
  LauncherTestAccess::updates(app.launcher).launcher_offer = offer(200);
  LauncherTestAccess::updates(app.launcher).launcher_offer->entry.name = "zor-ascendra-0.3.0";
  set_status(app, "Your game files are in. Press Play!", false);
  frame();
  click("Update now");
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok(""));
  ASSERT_TRUE(LauncherTestAccess::updates(app.launcher).launcher_download);
  EXPECT_FALSE(has_item("Update now"));
  ZOR_FRAMES_UNTIL(shows("Updating the launcher to 0.3.0... 50%"));

  // Destroying the server breaks off the stalled transfer, which is why it is held by pointer and
  // not as a plain local.
  server.reset();
  ZOR_FRAMES_UNTIL(!LauncherTestAccess::updates(app.launcher).launcher_download);
  EXPECT_TRUE(app.launcher.status().is_error);
  EXPECT_TRUE(app.launcher.status().text.starts_with("The update didn't work: ")) << app.launcher.status().text;
  // The offer outlives the failed download; without it the button could not come back for another
  // try.
  EXPECT_TRUE(LauncherTestAccess::updates(app.launcher).launcher_offer);
  EXPECT_TRUE(item("Update now").enabled);
  EXPECT_FALSE(window.closed);
}

TEST_F(UiTest, ProgressLineShowsWholePercentOfTheDeclaredSize) {
  struct Case {
    std::uint64_t size, received;
    const char* line;
  };
  // Percent is received * 100 / size, rounded down: 199 of 200 is 99.5 and shows 99%. A declared
  // size of 0 counts as 1, so 100 bytes show 10000% with no division by zero. Nothing is capped at
  // 100: 300 of 200 shows 150%.
  for (const Case c : {Case{200, 0, "Updating the launcher to 0.3.0... 0%"},
                       Case{200, 100, "Updating the launcher to 0.3.0... 50%"},
                       Case{200, 199, "Updating the launcher to 0.3.0... 99%"},
                       Case{0, 100, "Updating the launcher to 0.3.0... 10000%"},
                       Case{200, 300, "Updating the launcher to 0.3.0... 150%"}}) {
    // Nothing is sent, and the sender lives to the end of the round, so the download stays in
    // flight while the frame draws its line.
    auto [sender, receiver] = make_channel<SelfUpdateOutcome>();
    LauncherTestAccess::updates(app.launcher).launcher_offer = offer(c.size);
    LauncherTestAccess::updates(app.launcher).launcher_download =
        LauncherDownload{std::make_shared<DownloadProgress>(c.received), std::move(receiver)};
    frame();
    EXPECT_EQ(colour_of(c.line), LIGHT_GOLD) << c.line;
    EXPECT_FALSE(has_item("Update now"));
  }
}

TEST_F(UiTest, SuccessfulSelfUpdateStartsTheNewProgramAndCloses) {
  const auto out = temp / "started.txt";
  test::ScopedEnv dump("ZOR_ARGDUMP_OUT", out.native());
  auto [sender, receiver] = make_channel<SelfUpdateOutcome>();
  LauncherTestAccess::updates(app.launcher).launcher_offer = offer(1);
  LauncherTestAccess::updates(app.launcher).launcher_download = LauncherDownload{std::make_shared<DownloadProgress>(0), std::move(receiver)};
  // A successful outcome is the path of the program to start. The helper stands in for the new
  // launcher and proves that it ran by writing the file named above.
  sender.send(test::sibling_program("zor_argdump"));
  set_status(app, "", false);
  frame();
  EXPECT_TRUE(window.closed);
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok(""));
  // The new program runs on its own, so its file may appear well after the frame: up to 200 waits
  // of 50 ms, ten seconds in all.
  for (int i = 0; i < 200 && !fs::exists(out); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(fs::exists(out)) << "the new launcher was not started";
}

// An installed DOSBox is asked which one it is once the window shows, so PLAY finds the answer
// ready; a PLAY before the answer waits for it, saying so.
TEST_F(UiTest, DosboxIsAskedOnceTheWindowShowsAndPlayFindsTheAnswer) {
  add_game_copy();
  // Clearing the answer puts the runtime back to a DOSBox that has not been asked yet.
  LauncherTestAccess::runtime(app.launcher)->dialect.reset();
  // The environment is set before the question's worker starts: it reads it.
  test::ScopedEnv version("ZOR_FAKE_DOSBOX_VERSION", platform::os_from_utf8("dosbox-staging, version 0.82.0"));
  HeldGame game(temp / "hold");
  frame();
  ZOR_FRAMES_UNTIL(app.launcher.runtime()->dialect.has_value());
  // Major and minor number are kept and the last part is dropped: "0.82.0" gives 0 and 82.
  EXPECT_EQ(app.launcher.runtime()->dialect, (DosboxDialect{DosboxDialect::Kind::Staging, 0, 82}));
  EXPECT_FALSE(app.launcher.awaiting_worker());
  click("PLAY");
  ASSERT_TRUE(app.launcher.playing()) << app.launcher.status().text;
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok("Playing. Close the game window or leave the Hall to come back here."));
  game.end();
  ZOR_FRAMES_UNTIL(!app.launcher.playing());
}

TEST_F(UiTest, PlayBeforeDosboxHasAnsweredWaitsForTheAnswer) {
  add_game_copy();
  LauncherTestAccess::runtime(app.launcher)->dialect.reset();
  const auto answer = temp / "answer";
  test::ScopedEnv version("ZOR_FAKE_DOSBOX_VERSION", platform::os_from_utf8("dosbox-staging, version 0.82.0"));
  // Holds back the version answer until the file is written, which keeps the launcher in the
  // waiting state for the checks below.
  test::ScopedEnv answer_held("ZOR_FAKE_DOSBOX_VERSION_HOLD", answer.native());
  HeldGame game(temp / "hold");
  frame();
  frame();
  EXPECT_TRUE(app.launcher.awaiting_worker()) << "asked after the first frame";
  // The launcher must ask for a repaint by itself, or the answer would go unnoticed until the
  // player moved the mouse.
  EXPECT_NE(std::find(window.repaints.begin(), window.repaints.end(), 200ms), window.repaints.end());
  click("PLAY");
  EXPECT_FALSE(app.launcher.playing());
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok("Waiting for DOSBox to say which version it is..."));
  EXPECT_FALSE(item("PLAY").enabled);
  test::write(answer, "");
  // No second click: the PLAY made while waiting is remembered and carried out when the answer
  // arrives.
  ZOR_FRAMES_UNTIL(app.launcher.playing());
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok("Playing. Close the game window or leave the Hall to come back here."));
  EXPECT_NE(test::read(data_dir / "zor.conf").find("\nwindowresolution = large\n"), std::string::npos)
      << "in the words of the answer";
  game.end();
  ZOR_FRAMES_UNTIL(!app.launcher.playing());
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok("Game closed. Farewell - may your road be safe."));
}

// Classic DOSBox's window is made for the screen the launcher is on at each PLAY: the launcher
// may have been moved to another monitor meanwhile.
TEST_F(UiTest, ClassicDosboxsWindowFitsTheScreenOfThisPlay) {
  add_game_copy();
  LauncherTestAccess::runtime(app.launcher)->dialect = DosboxDialect{DosboxDialect::Kind::Classic, 0, 74};
  ScreenRoom room{1024, 728};
  int asked = 0;
  // The lookup captures `room` by reference, so changing it in the loop acts as moving the
  // launcher to another screen.
  app.launcher.set_screen_lookup([&]() -> std::optional<ScreenRoom> {
    ++asked;
    return room;
  });
  // Both sizes are 4:3. In 728 rows the largest whole multiple is 242, giving 4 * 242 = 968 by 3 *
  // 242 = 726. In 1040 rows 1384x1038 would fit, yet 1280x960 is expected, so the window does not
  // simply fill a large screen.
  for (const auto& [now, size] : {std::pair{ScreenRoom{1024, 728}, "968x726"}, std::pair{ScreenRoom{1920, 1040}, "1280x960"}}) {
    room = now;
    // Each round needs a hold file of its own: the first round's file still exists and would
    // release the second game at once.
    HeldGame game(temp / ("hold-" + std::string(size)));
    frame();
    click("PLAY");
    ASSERT_TRUE(app.launcher.playing()) << app.launcher.status().text;
    EXPECT_NE(test::read(data_dir / "zor-classic.conf").find(fmt::format("\nwindowresolution = {}\n", size)),
              std::string::npos)
        << test::read(data_dir / "zor-classic.conf");
    game.end();
    ZOR_FRAMES_UNTIL(!app.launcher.playing());
  }
  // Several frames run in each round, so a lookup made per frame would push the count above 2.
  EXPECT_EQ(asked, 2) << "asked once for each PLAY";
}

TEST_F(UiTest, UpdateNowIsRefusedWhileAGameRuns) {
  add_game_copy();
  HeldGame game(temp / "hold");
  LauncherTestAccess::updates(app.launcher).launcher_offer = offer(10);
  frame();
  click("PLAY");
  ASSERT_TRUE(app.launcher.playing());
  EXPECT_FALSE(item("Update now").enabled);
  // Clicking the disabled button anyway checks the effect as well as the look: no download may
  // begin.
  click("Update now");
  EXPECT_FALSE(LauncherTestAccess::updates(app.launcher).launcher_download);
  game.end();
  ZOR_FRAMES_UNTIL(!app.launcher.playing());
  EXPECT_TRUE(item("Update now").enabled);
}

TEST_F(UiTest, RepaintsAreAskedOnlyForWhatIsPending) {
  const auto asked = [&](std::chrono::nanoseconds d) {
    return std::find(window.repaints.begin(), window.repaints.end(), d) != window.repaints.end();
  };
  frame();
  // The whole list is compared, so an idle launcher that asked for one more repaint would fail.
  // The list holds the latest frame's requests only.
  EXPECT_EQ(window.repaints, std::vector<std::chrono::nanoseconds>{HALL_REPAINT}) << "the Hall picture only";

  // Help stays open for the rest of the test, which keeps the Hall picture's request out of the
  // later checks.
  app.show_help = true;
  frame();
  EXPECT_TRUE(window.repaints.empty()) << "the help pages ask for nothing";

  auto [sender, receiver] = make_channel<UpdateCheckReport>();
  LauncherTestAccess::updates(app.launcher).update_check = std::move(receiver);
  frame();
  // A pending report is polled every 200 ms; the 500 ms request belongs to a busy launcher, and an
  // update check alone does not make it busy.
  EXPECT_TRUE(asked(200ms));
  EXPECT_FALSE(asked(500ms));

  auto [outcome_sender, outcome] = make_channel<SelfUpdateOutcome>();
  LauncherTestAccess::updates(app.launcher).launcher_offer = offer(1);
  LauncherTestAccess::updates(app.launcher).launcher_download = LauncherDownload{std::make_shared<DownloadProgress>(0), std::move(outcome)};
  frame();
  // The update check is still pending, so this request would be there without the download. The
  // 500 ms one is what the download adds.
  EXPECT_TRUE(asked(200ms));
  EXPECT_TRUE(asked(500ms)) << "a launcher download makes the launcher busy";
}

TEST_F(UiTest, HallFramesAreMadeOnceAndAnimateFromTheirCreation) {
  frame();
  ASSERT_TRUE(app.hall_frames);
  EXPECT_EQ(window.textures, 4);
  const double created = app.hall_frames->created_at;
  // Thirty more frames must neither make textures again nor move the creation time. Frames remade
  // on each pass would add to the count and set the animation back to its start.
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(window.textures, 4);
  EXPECT_EQ(app.hall_frames->created_at, created);
}

}  // namespace
}  // namespace zor
