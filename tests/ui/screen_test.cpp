// What each screen shows, and what its controls do.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

#include "game/game_copy.hpp"
#include "core/build_constants.hpp"
#include "synthetic_copy.hpp"
#include "support/launcher_access.hpp"
#include "ui_fixture.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::UiTest;
using namespace look;

// The tests set up files, settings or a status, draw a frame, click controls by their label and
// then check the result. They look at what the frame drew, at the launcher's status, at the
// settings file read anew from disk, and at the calls the fixture's desktop recorded. A click
// draws as well, so most checks follow one directly. Closed sections and lists have to be clicked
// open before their contents can be found.
constexpr std::string_view FIRST_RUN_TEXT = "First, add your own copy of the game";

TEST_F(UiTest, FirstRunShowsTheChoosersAndNoPlay) {
  // The last argument marks the status as an error, which is what turns it light red below. The
  // same call with false gives light green on the main screen.
  set_status(app, "Couldn't make the shortcuts.", true);
  frame();
  EXPECT_TRUE(shows(FIRST_RUN_TEXT));
  EXPECT_TRUE(has_item("Choose game folder..."));
  EXPECT_TRUE(has_item("Choose .zip file..."));
  EXPECT_FALSE(has_item("PLAY"));
  EXPECT_EQ(colour_of("...or drag the folder or .zip onto this window."), OLIVE_GREY);
  EXPECT_EQ(colour_of("Couldn't make the shortcuts."), LIGHT_RED);
  EXPECT_TRUE(shows(fmt::format("Launcher {}  \u00b7  {}  \u00b7  runs in DOSBox Staging (GPL)", LAUNCHER_VERSION, SITE)));
}

// Frames draw from what the launcher last found on disk; the window coming to the front again
// looks anew, as the player may have moved the files away meanwhile.
TEST_F(UiTest, GameFilesTakenAwayShowTheFirstRunScreenWhenTheWindowComesBack) {
  add_game_copy();
  frame();
  ASSERT_TRUE(has_item("PLAY"));
  // The files go behind the launcher's back, so it still believes the copy is there. If the
  // removal failed, the checks below would mean nothing, hence the ASSERT.
  ASSERT_TRUE(platform::remove_tree(original_dir(data_dir)));
  frame();
  EXPECT_TRUE(has_item("PLAY")) << "no disk check in every frame";
  // Set by hand, this stands for the window coming to the front. Only the frame after it may
  // notice the loss.
  window.focus_gained = true;
  frame();
  EXPECT_FALSE(has_item("PLAY"));
  EXPECT_TRUE(shows(FIRST_RUN_TEXT));
}

TEST_F(UiTest, GameReadyShowsPlayAndTheMainControls) {
  add_game_copy();
  set_status(app, "Your game files are in. Press Play!", false);
  frame();
  EXPECT_TRUE(has_item("PLAY"));
  // Being drawn is not enough: a refused control is still found by its label, so enabled is
  // checked separately.
  EXPECT_TRUE(item("PLAY").enabled);
  EXPECT_EQ(colour_of("Picture:"), LIGHT_GREEN);
  EXPECT_TRUE(shows("Sharp, fills the screen (recommended)"));
  EXPECT_TRUE(has_item("Full screen (Alt+Enter switches while playing)"));
  EXPECT_TRUE(has_item("Advanced"));
  EXPECT_FALSE(has_item("Remove from this PC...")) << "the Advanced section starts closed";
  EXPECT_FALSE(shows(FIRST_RUN_TEXT));
  EXPECT_EQ(colour_of("Your game files are in. Press Play!"), LIGHT_GREEN);
}

// The error and what to do about it, and nothing else under the Hall row.
TEST_F(UiTest, RuntimeFailureShowsOnlyItsErrorAndWhatToDoUnderTheHallRow) {
  // With a game copy present, a missing PLAY can only come from the runtime failure.
  add_game_copy();
  LauncherTestAccess::runtime(app.launcher) =
      fail("Unpacking DOSBox: dosbox/dosbox.exe: There is not enough space on the disk. (os error 112)");
  // A second error is waiting, to show that the runtime's error hides the status too.
  set_status(app, "Couldn't make the shortcuts.", true);
  frame();
  EXPECT_EQ(colour_of("Unpacking DOSBox: dosbox/dosbox.exe: There is not enough space on the disk. (os error 112)"),
            LIGHT_RED);
  EXPECT_EQ(colour_of("Close the launcher and start it again: it unpacks DOSBox anew. If this message comes back, "
                      "please download ZOR Ascendra again."),
            OLIVE_GREY);
  EXPECT_TRUE(shows("A S C E N D R A"));
  EXPECT_FALSE(has_item("PLAY"));
  EXPECT_FALSE(has_item("Choose game folder..."));
  EXPECT_FALSE(shows("Couldn't make the shortcuts."));
  EXPECT_FALSE(shows("runs in DOSBox Staging"));
}

TEST_F(UiTest, HelpReplacesTheScreenWithOnlyTheFirstSectionOpenAndKeepsWhatWasOpened) {
  frame();
  click("Help");
  EXPECT_TRUE(app.show_help);
  EXPECT_TRUE(has_item("Back"));
  // Text of the first section, found without any click on its heading.
  EXPECT_TRUE(shows("1. Choose game folder... or Choose .zip file... (or drag either onto the window)."));
  EXPECT_TRUE(has_item("Keys in the Adventurers' Hall"));
  // The heading of a closed section is a control and is found by has_item; the lines under it are
  // not drawn until it is opened.
  EXPECT_FALSE(shows("Wayward Blade Tavern (chat)")) << "closed at first";
  EXPECT_FALSE(shows(FIRST_RUN_TEXT));
  EXPECT_FALSE(has_item("Choose game folder..."));
  EXPECT_EQ(colour_of("Keys in the Adventurers' Hall"), LIGHT_GREEN);

  click("Keys in the Adventurers' Hall");
  EXPECT_EQ(colour_of("Wayward Blade Tavern (chat)"), PALE_YELLOW);
  EXPECT_EQ(colour_of("Esc"), LIGHT_CYAN);

  click("Back");
  EXPECT_FALSE(app.show_help);
  EXPECT_TRUE(shows(FIRST_RUN_TEXT));
  click("Help");
  EXPECT_TRUE(shows("Wayward Blade Tavern (chat)")) << "the toolkit remembers the open section";
}

TEST_F(UiTest, HelpNamesTheDataFolderInUse) {
  frame();
  click("Help");
  click("Where your files are, and removing");
  EXPECT_TRUE(shows("Everything is kept in: " + platform::display(data_dir)));
}

TEST_F(UiTest, PlayStartsTheGameAndBusyRefusesTheActionsButNotTheChoices) {
  add_game_copy();
  const auto hold = temp / "hold";
  // Has to be set before PLAY is clicked, because a process gets its environment when it starts.
  // The fake DOSBox then keeps running until a file exists at this path, so the busy state lasts
  // as long as the checks need.
  test::ScopedEnv held("ZOR_FAKE_DOSBOX_HOLD", hold.native());
  frame();
  click("PLAY");
  ASSERT_TRUE(app.launcher.playing()) << app.launcher.status().text;
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok("Playing. Close the game window or leave the Hall to come back here."));

  // Several of the controls listed below are drawn only while this section is open.
  click("Advanced");
  for (const char* refused : {"PLAY", "Account and password...", "Repair game files", "Add a different copy...",
                              "Remove from this PC..."})
    EXPECT_FALSE(item(refused).enabled) << refused;
  for (const char* allowed : {"Help", "Full screen (Alt+Enter switches while playing)", "Default",
                              "Open game folder", "Show DOSBox log"})
    EXPECT_TRUE(item(allowed).enabled) << allowed;

  // Clicks on refused controls do nothing.
  set_status(app, "before", false);
  click("Repair game files");
  click("Add a different copy...");
  click("Remove from this PC...");
  // An action that got through would leave a trace in one of three places: a new status, the open
  // removal question, or a call to the desktop.
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok("before"));
  EXPECT_FALSE(app.confirm_remove);
  EXPECT_TRUE(desktop.calls.empty());

  // The full-screen choice still works and is saved at once.
  const bool fullscreen = app.launcher.settings().fullscreen;
  // Compared with the value read just before, so the check holds whichever way the setting starts.
  click("Full screen (Alt+Enter switches while playing)");
  EXPECT_EQ(load_settings(data_dir).fullscreen, !fullscreen);

  // Creating the file lets the fake game end; frames are then drawn until the launcher has
  // noticed.
  test::write(hold, "");
  ZOR_FRAMES_UNTIL(!app.launcher.playing());
  EXPECT_FALSE(app.launcher.status().is_error) << app.launcher.status().text;
  EXPECT_TRUE(item("PLAY").enabled);
}

TEST_F(UiTest, ChoosingAnotherPictureSavesOnceAndTheCurrentOneNothing) {
  add_game_copy();
  frame();
  click("##picture");
  click("Old monitor look (CRT)");
  EXPECT_EQ(app.launcher.settings().picture, Picture::Crt);
  EXPECT_EQ(load_settings(data_dir).picture, Picture::Crt);

  // With the file gone, any save would bring it back, so its absence afterwards proves that
  // nothing was written.
  fs::remove(data_dir / "settings.json");
  click("##picture");
  click("Old monitor look (CRT)");
  EXPECT_EQ(app.launcher.settings().picture, Picture::Crt);
  EXPECT_FALSE(fs::exists(data_dir / "settings.json")) << "choosing the current mode saved";
}

TEST_F(UiTest, AnAddressStillBeingTypedIsTheSettingOnceTheWindowCloses) {
  {
    StartupResult started;
    started.data_dir = data_dir;
    started.settings = load_settings(data_dir);
    // A second App on the same data folder, apart from the fixture's own. It is destroyed at the
    // closing brace, which stands for the window closing, so the address may be on disk only after
    // the block.
    ui::App closing(std::move(started));
    closing.server = {"typed.example:5000", true};  // the field still has the keyboard
    EXPECT_NE(load_settings(data_dir).server, "typed.example:5000");
  }
  EXPECT_EQ(load_settings(data_dir).server, "typed.example:5000");
}

TEST_F(UiTest, ServerFieldEditsInPlaceAndDefaultRestoresAndSaves) {
  add_game_copy();
  // Starts from an address other than the default, so that the button has something to change.
  app.launcher.set_server("my.own.server:6000");
  frame();
  click("Advanced");
  EXPECT_TRUE(has_item("##server"));
  click("Default");
  EXPECT_EQ(app.launcher.settings().server, std::string(DEFAULT_SERVER));
  EXPECT_EQ(load_settings(data_dir).server, std::string(DEFAULT_SERVER));
  frame();
  EXPECT_EQ(colour_of(std::string(DEFAULT_SERVER)), LIGHT_CYAN) << "a text field at rest, as every control";
}

// The help names the server the Default button puts in, whatever the build's server is.
TEST_F(UiTest, HelpNamesTheServerThatDefaultGives) {
  frame();
  click("Help");
  click("If something goes wrong");
  EXPECT_TRUE(shows(fmt::format("Advanced > Server says {} (press Default)", DEFAULT_SERVER)));
}

TEST_F(UiTest, FileChoosersImportWhatIsPickedAndCancelChangesNothing) {
  frame();
  set_status(app, "earlier", false);
  // No answer is queued, which the fixture's desktop treats as a cancelled chooser. A queued
  // failure becomes an error status, and a queued path is imported.
  click("Choose .zip file...");  // cancelled
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok("earlier"));

  desktop.answers.push_back(fail("Neither zenity nor kdialog is installed."));
  click("Choose game folder...");
  EXPECT_EQ(app.launcher.status(), StatusMessage::error("Neither zenity nor kdialog is installed."));

  desktop.answers.push_back(std::optional(copy_folder(tools::make_synthetic_copy())));
  click("Choose game folder...");
  EXPECT_EQ(app.launcher.status(), StatusMessage::ok("Your game files are in. Press Play!"));
  // All three choosers were opened, the cancelled and the failing one included, in the order of
  // the clicks.
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"zip file", "folder: The folder with GAME.EXE",
                                                      "folder: The folder with GAME.EXE"}));
  frame();
  EXPECT_TRUE(has_item("PLAY"));
  EXPECT_FALSE(shows(FIRST_RUN_TEXT));
}

TEST_F(UiTest, RemovalAsksFirstThenRemovesAndCloses) {
  add_game_copy();
  frame();
  click("Advanced");
  click("Remove from this PC...");
  EXPECT_TRUE(shows("Deletes your game files, saved account and settings, the shortcuts and this program. Your "
                    "characters stay on the server."));
  click("Cancel");
  EXPECT_FALSE(app.confirm_remove);
  EXPECT_TRUE(desktop.calls.empty());
  EXPECT_FALSE(window.closed);

  // The Advanced section is still open after Cancel, so the button is there without another click
  // on the heading.
  click("Remove from this PC...");
  click("Yes, remove");
  EXPECT_FALSE(app.confirm_remove);
  // The whole list is compared, so removal is asked for exactly once and nothing else is called.
  EXPECT_EQ(desktop.calls, std::vector<std::string>{"remove: " + platform::display(data_dir)});
  EXPECT_TRUE(window.closed);
}

TEST_F(UiTest, FolderAndLogOpenInTheFileManager) {
  add_game_copy();
  frame();
  click("Advanced");
  click("Open game folder");
  click("Show DOSBox log");
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"show: " + platform::display(game_dir(data_dir)),
                                                      "show: " + platform::display(data_dir / "dosbox.log")}));
}

// Texts wrap between words only: the toolkit's own wrapping also breaks after a full stop or a
// comma, inside a file name. Only a word wider than a whole line is broken, between characters.
TEST_F(UiTest, TextWrapsBetweenWordsAndBreaksOnlyAWordWiderThanALine) {
  frame();
  // Text is measured with the current font, which ImGui sets up in NewFrame, so the cases run
  // inside an open frame that EndFrame closes at the end.
  ImGui::NewFrame();
  // Limits are measured from sample text rather than given in pixels, so the cases don't depend on
  // the font's size.
  const auto width = [](const char* s) { return ImGui::CalcTextSize(s).x; };
  struct Case {
    const char* text;
    float width;
    const char* wrapped;
  };
  // In the first case "PIC.DAX, SKY." would just fit, yet SKY.DAX moves down whole and the space
  // at the break is dropped. Ten A's at a limit of four give 4, 4 and 2, and "and" no longer fits
  // beside the last two. The fifth case has letters of two bytes each in UTF-8: five at a limit of
  // two give 2, 2 and 1, never half a letter. Spaces at the end go even when there is room.
  const Case cases[] = {
      {"PIC.DAX, SKY.DAX", width("PIC.DAX, SKY."), "PIC.DAX,\nSKY.DAX"},
      {"one two  three four", width("one two  thr"), "one two\nthree four"},
      {"first\nsecond line", width("second"), "first\nsecond\nline"},
      {"AAAAAAAAAA and", width("AAAA"), "AAAA\nAAAA\nAA\nand"},
      {"\u00e4\u00e4\u00e4\u00e4\u00e4", width("\u00e4\u00e4"), "\u00e4\u00e4\n\u00e4\u00e4\n\u00e4"},
      {"ends in spaces   ", 1000, "ends in spaces"},
      {"", 100, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::wrap_at_spaces(c.text, c.width), c.wrapped) << c.text;
  ImGui::EndFrame();
}

}  // namespace
}  // namespace zor
