#pragma once
// The launcher's widgets on top of the toolkit's: every interactive one has the same fill, and
// its outline and text follow its state (at rest, hovered or pressed, open).
#include <imgui.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "look/palette.hpp"

namespace zor::ui {

// Lengths here are logical pixels of the look; the widgets scale them to the display.

// An extra empty gap of n pixels below the last element, on top of the item spacing.
void space(float n);
// The next element on the same row, n pixels further than the item spacing.
void same_row(float n = 0);

void text(look::Rgb colour, std::string_view s, ImFont* font = nullptr);
// Wrapped to the width of the content area, between words: a word that does not fit goes to the
// next line whole, and only one wider than a whole line is broken inside. Line breaks in the
// text stay.
void wrapped_text(look::Rgb colour, std::string_view s);
// The text as wrapped_text lays it out in the current font at `width` device pixels: its lines
// joined by line breaks.
std::string wrap_at_spaces(std::string_view s, float width);

struct ButtonLook {
  std::optional<look::Rgb> text;     // a fixed text colour instead of the state's
  std::optional<look::Rgb> outline;  // a fixed outline instead of the state's
  float outline_width = 1;
  ImVec2 padding{-1, -1};            // the theme's when negative
  ImFont* font = nullptr;
  ImVec2 size{0, 0};                 // fitted to the label when zero
};

// Every control below is a stop of the keyboard focus (ui/focus.hpp): Enter or Space on it does
// what a click does.

// True in the frame it is clicked; a disabled button is drawn faded and ignores clicks.
bool button(const char* label, bool enabled = true, const char* hover_text = nullptr, const ButtonLook& look = {});
bool check_box(const char* label, bool& value);
// A collapsible section header; true while open. Closed at first unless `open_at_first`.
bool section_header(const char* label, bool open_at_first = false, ImFont* font = nullptr,
                    std::optional<look::Rgb> text_colour = std::nullopt);
// A drop-down list of `labels`; true when another entry than `current` was chosen.
bool choice(const char* id, float width, std::span<const char* const> labels, int& current);

struct FieldEvents {
  bool edited = false;
  bool lost_focus = false;
};
// A one-line text field editing `text` in place.
FieldEvents text_field(const char* id, std::string& text, float width);
// Makes the field give up the keyboard, so a text set from outside shows at once.
void release_field(const char* id);

// A rectangle's outline `line` device pixels thick, inside the rectangle.
void outline(ImDrawList& painter, ImVec2 min, ImVec2 max, look::Rgb colour, float line);

// Where each control was drawn in the last frame, by its label (the part before "##").
// The tests find what to click here.
struct DrawnItem {
  ImGuiID id = 0;
  ImVec2 min, max;
  bool enabled = true;
};
using ItemLog = std::map<std::string, DrawnItem, std::less<>>;
void set_item_log(ItemLog* log);

}  // namespace zor::ui
