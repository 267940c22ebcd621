// The window without a mouse: Tab and Shift+Tab in reading order, Enter and Space press, Escape
// backs out, and the focused control is outlined once the keyboard is in use.
#include <gtest/gtest.h>

#include <thread>

#include "look/palette.hpp"
#include "support/launcher_access.hpp"
#include "ui_fixture.hpp"

namespace zor {
namespace {

using test::UiTest;
using namespace look;

// The labels the focus visits from where it is, pressing Tab (Shift+Tab when `back`) until it
// comes back.
std::vector<std::string> tab_round(UiTest& t, std::optional<std::string> (UiTest::*focused)() const,
                                   void (UiTest::*press)(ImGuiKey, bool), bool back) {
  std::vector<std::string> seen;
  const auto start = (t.*focused)();
  for (int i = 0; i < 40; ++i) {
    (t.*press)(ImGuiKey_Tab, back);
    const auto now = (t.*focused)();
    seen.push_back(now.value_or("(none)"));
    if (now == start) break;
  }
  return seen;
}

class KeyboardTest : public UiTest {
 protected:
  std::vector<std::string> round(bool back = false) {
    return tab_round(*this, &KeyboardTest::focused, &KeyboardTest::press, back);
  }
  void tab_to(std::string_view label) {
    for (int i = 0; i < 40 && focused() != label; ++i) press(ImGuiKey_Tab);
    ASSERT_EQ(focused(), label);
  }
  // The pale yellow outline drawn around the control, clear of it.
  bool outlined(std::string_view label) {
    const ui::DrawnItem& it = item(label);
    const ImDrawData& data = *ImGui::GetDrawData();
    for (int l = 0; l < data.CmdListsCount; ++l) {
      const ImVector<ImDrawVert>& v = data.CmdLists[l]->VtxBuffer;
      for (int i = 0; i + 2 < v.Size; ++i)
        if (v[i].col == PALE_YELLOW.u32() && v[i].pos.x == it.min.x - 3 && v[i].pos.y == it.min.y - 3 &&
            v[i + 2].pos.x == it.max.x + 3)
          return true;
    }
    return false;
  }
};

TEST_F(KeyboardTest, PlayHasTheFocusAndTabGoesThroughTheMainScreenInReadingOrder) {
  add_game_copy();
  frame();
  frame();
  EXPECT_EQ(focused(), "PLAY");
  EXPECT_FALSE(outlined("PLAY")) << "no outline before the keyboard is used";

  const std::vector<std::string> reading_order = {"##picture", "Full screen (Alt+Enter switches while playing)",
                                                  "Account and password...", "Repair game files", "Advanced",
                                                  "Help", "PLAY"};
  EXPECT_EQ(round(), reading_order);
  EXPECT_TRUE(outlined("PLAY"));
  std::vector<std::string> backwards(reading_order.rbegin() + 1, reading_order.rend());
  backwards.push_back("PLAY");
  EXPECT_EQ(round(true), backwards);

  // Space flips the check box and saves it, as a click does.
  tab_to("Full screen (Alt+Enter switches while playing)");
  const bool fullscreen = app.launcher.settings().fullscreen;
  press(ImGuiKey_Space);
  EXPECT_EQ(app.launcher.settings().fullscreen, !fullscreen);
  EXPECT_EQ(load_settings(data_dir).fullscreen, !fullscreen);

  // A click hides the outline and moves the focus to what was clicked.
  click("Repair game files");
  EXPECT_EQ(focused(), "Repair game files");
  EXPECT_FALSE(outlined("Repair game files"));
}

TEST_F(KeyboardTest, EnterOnPlayStartsTheGameAndBusyControlsArePassedOver) {
  add_game_copy();
  const auto hold = temp / "hold";
  test::ScopedEnv held("ZOR_FAKE_DOSBOX_HOLD", hold.native());
  frame();
  frame();
  press(ImGuiKey_Enter);
  ASSERT_TRUE(app.launcher.playing()) << app.launcher.status().text;

  press(ImGuiKey_Tab);
  EXPECT_EQ(round(), (std::vector<std::string>{"Full screen (Alt+Enter switches while playing)", "Advanced", "Help",
                                               "##picture"}))
      << "PLAY, setup and repair refuse while the game runs";
  test::write(hold, "");
  ZOR_FRAMES_UNTIL(!app.launcher.playing());
}

TEST_F(KeyboardTest, TheHelpPageByKeyboardAndBack) {
  add_game_copy();
  frame();
  frame();
  press(ImGuiKey_Tab, true);
  ASSERT_EQ(focused(), "Help");
  press(ImGuiKey_Enter);
  ASSERT_TRUE(app.show_help);
  EXPECT_EQ(focused(), "Back");

  const std::vector<std::string> sections = {
      "Getting started", "Your account and characters", "Keys in the Adventurers' Hall", "Keys in the game",
      "Function keys (F1-F10) on laptops", "Screen and picture", "Your keyboard", "Updates",
      "If something goes wrong", "Where your files are, and removing", "About"};
  std::vector<std::string> expected = sections;
  expected.push_back("Back");
  EXPECT_EQ(round(), expected) << "from Back through every section and back to it";

  tab_to("Keys in the Adventurers' Hall");
  EXPECT_FALSE(shows("Wayward Blade Tavern (chat)"));
  press(ImGuiKey_Enter);
  EXPECT_TRUE(shows("Wayward Blade Tavern (chat)"));
  press(ImGuiKey_Space);
  EXPECT_FALSE(shows("Wayward Blade Tavern (chat)"));

  // The last section lies below the area's bottom at first: the focus brings it into view.
  tab_to("About");
  press(ImGuiKey_Enter);
  // Its first line, at the area's bottom edge.
  EXPECT_TRUE(shows("The game runs in DOSBox Staging"));
  const ImVec2 window = ImGui::GetIO().DisplaySize;
  EXPECT_LE(item("About").max.y, window.y);
  // Its last paragraph, scrolled into view: where the notices of what the program carries are.
  ImGui::GetIO().MousePos = ImVec2(window.x / 2, window.y / 2);
  frame();
  ImGui::GetIO().MouseWheel = -100;
  frame();
  frame();
  EXPECT_TRUE(shows("are in NOTICES.txt"));

  tab_to("Back");
  press(ImGuiKey_Enter);
  EXPECT_FALSE(app.show_help);
  EXPECT_EQ(focused(), "PLAY") << "the main screen starts at PLAY again";

  press(ImGuiKey_Tab, true);
  press(ImGuiKey_Enter);
  ASSERT_TRUE(app.show_help);
  press(ImGuiKey_Escape);
  EXPECT_FALSE(app.show_help);
  EXPECT_EQ(focused(), "PLAY");
}

TEST_F(KeyboardTest, EscapeLeavesTheRemovalQuestionWithoutRemoving) {
  add_game_copy();
  frame();
  tab_to("Advanced");
  press(ImGuiKey_Enter);
  tab_to("Remove from this PC...");
  press(ImGuiKey_Enter);
  ASSERT_TRUE(app.confirm_remove);
  EXPECT_TRUE(has_item("Yes, remove"));
  press(ImGuiKey_Escape);
  EXPECT_FALSE(app.confirm_remove);
  EXPECT_TRUE(desktop.calls.empty());
  EXPECT_FALSE(window.closed);
  EXPECT_TRUE(has_item("Remove from this PC..."));
}

TEST_F(KeyboardTest, TheDropDownListOpensAtItsEntryTakesAnotherOrLeavesWithEscape) {
  add_game_copy();
  app.launcher.set_picture(Picture::Sharp);
  frame();
  tab_to("##picture");
  press(ImGuiKey_Enter);
  EXPECT_EQ(focused(), "Sharp, fills the screen (recommended)");
  EXPECT_EQ(round(), (std::vector<std::string>{"Pixel-perfect (may leave wider borders)", "Old monitor look (CRT)",
                                               "Sharp, fills the screen (recommended)"}))
      << "Tab keeps to the open list";
  press(ImGuiKey_Escape);
  EXPECT_FALSE(has_item("Old monitor look (CRT)"));
  EXPECT_EQ(focused(), "##picture");
  EXPECT_EQ(app.launcher.settings().picture, Picture::Sharp);

  press(ImGuiKey_Space);
  press(ImGuiKey_Tab, true);
  press(ImGuiKey_Enter);
  EXPECT_EQ(app.launcher.settings().picture, Picture::Crt);
  EXPECT_EQ(load_settings(data_dir).picture, Picture::Crt);
  EXPECT_FALSE(has_item("Old monitor look (CRT)"));
  EXPECT_EQ(focused(), "##picture");
}

TEST_F(KeyboardTest, TabIntoTheServerFieldTypesThereAndTabOutSavesIt) {
  add_game_copy();
  app.launcher.set_server("");
  frame();
  tab_to("Advanced");
  press(ImGuiKey_Enter);
  tab_to("##server");
  frame();  // the field takes the keyboard in the frame after the focus came
  for (char c : std::string_view("my.host:6000")) {
    ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
    frame();
  }
  EXPECT_EQ(app.server.text, "my.host:6000");
  ImGui::GetIO().AddInputCharacter(' ');
  press(ImGuiKey_Space);
  EXPECT_EQ(app.server.text, "my.host:6000 ") << "Space is typed, not a press";
  EXPECT_EQ(app.launcher.settings().server, "") << "a half-typed address is no setting yet";
  // A save made meanwhile (a Hall program installed as a game ends) writes none of it.
  LauncherTestAccess::record(app.launcher, DosPrograms{{}, "1.6.0"});
  EXPECT_EQ(load_settings(data_dir).dos_version, "1.6.0");
  EXPECT_EQ(load_settings(data_dir).server, "");
  press(ImGuiKey_Tab);
  EXPECT_EQ(focused(), "Default");
  EXPECT_EQ(app.launcher.settings().server, "my.host:6000 ");
  EXPECT_EQ(load_settings(data_dir).server, "my.host:6000 ") << "leaving the field saved it";
}

}  // namespace
}  // namespace zor
