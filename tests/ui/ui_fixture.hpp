#pragma once
// The screens without a window: an ImGui context with no renderer, frames driven by hand,
// clicks injected through the mouse state, controls found by their labels, and what was drawn
// read back from the draw lists (text with its colour).
#include <imgui.h>
#include <imgui_internal.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_fixture.hpp"
#include "look/palette.hpp"
#include "ui/app.hpp"
#include "ui/host.hpp"
#include "ui/widgets.hpp"

namespace zor::test {

class FakeWindow final : public ui::Window {
 public:
  void request_repaint(std::chrono::nanoseconds after) override { repaints.push_back(after); }
  void close() override { closed = true; }
  bool take_focus_gained() override { return std::exchange(focus_gained, false); }
  std::vector<platform::Path> take_dropped() override { return std::exchange(drops, {}); }
  ImTextureID make_texture(std::span<const std::uint8_t> rgba, int width, int height) override {
    EXPECT_EQ(rgba.size(), static_cast<std::size_t>(width * height * 4));
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(++textures));
  }

  std::vector<std::chrono::nanoseconds> repaints;  // requests of the last frame
  std::vector<platform::Path> drops;               // handed over in the next frame
  bool closed = false;
  bool focus_gained = false;  // reported to the next frame
  int textures = 0;
};

class FakeDesktop final : public ui::Desktop {
 public:
  using Answer = Result<std::optional<platform::Path>>;
  Answer choose_folder(std::string_view title) override { return answer("folder: " + std::string(title)); }
  Answer choose_zip_file() override { return answer("zip file"); }
  void show_in_explorer(const platform::Path& path) override { calls.push_back("show: " + platform::display(path)); }
  void remove_everything(const platform::Path& data_dir) override {
    calls.push_back("remove: " + platform::display(data_dir));
  }

  std::deque<Answer> answers;  // what the next choosers return; cancel when none is left
  std::vector<std::string> calls;

 private:
  Answer answer(std::string call) {
    calls.push_back(std::move(call));
    if (answers.empty()) return std::optional<platform::Path>();
    Answer a = std::move(answers.front());
    answers.pop_front();
    return a;
  }
};

// A run of glyphs of one colour as drawn, with the spaces left out, and where each glyph lies.
struct DrawnText {
  look::Rgb colour;
  std::string text;
  std::u32string glyphs;
  std::vector<ImRect> boxes;  // one for each of the glyphs
};

class UiTest : public GameFixture {
 protected:
  // The window's inner size in logical pixels, drawn at `scale` device pixels to one.
  explicit UiTest(float scale = 1);
  ~UiTest() override;

  // The window moved to a monitor of another scale: the look is laid out again, as the program
  // does, and the window keeps its logical size.
  void set_scale(float scale);

  // One frame: on_frame between NewFrame and Render, then the drawn texts are read back.
  void frame();
  // Moves the mouse onto the control, presses and releases the button across frames, and draws
  // one more frame.
  void click(std::string_view label);
  // A key tapped: down for one frame, up for the next, as the program hands taps on.
  void press(ImGuiKey key, bool shift = false);
  const ui::DrawnItem& item(std::string_view label) const;
  // The label of the control that has the keyboard focus, or nothing.
  std::optional<std::string> focused() const;
  bool has_item(std::string_view label) const { return items.contains(label); }

  // Whether the text was drawn in the last frame (spaces are not compared).
  bool shows(std::string_view text) const { return colour_of(text).has_value(); }
  std::optional<look::Rgb> colour_of(std::string_view text) const;
  // Where the text was drawn in the last frame: the box around its glyphs.
  std::optional<ImRect> drawn_at(std::string_view text) const;

  // A complete copy in the data folder, so the game is ready.
  void add_game_copy();

  ui::App app;
  FakeWindow window;
  FakeDesktop desktop;
  ui::ItemLog items;
  std::vector<DrawnText> texts;

 private:
  ImGuiContext* context_;
};

// Frames are drawn until the condition holds, at most for about ten seconds.
#define ZOR_FRAMES_UNTIL(condition)                                                             \
  do {                                                                                          \
    for (int zor_i = 0; zor_i < 1000 && !(condition); ++zor_i) {                                \
      std::this_thread::sleep_for(std::chrono::milliseconds(10));                               \
      frame();                                                                                  \
    }                                                                                           \
    ASSERT_TRUE(condition) << #condition;                                                       \
  } while (false)

}  // namespace zor::test
