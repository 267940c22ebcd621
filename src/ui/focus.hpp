#pragma once
// Keyboard use of the window: Tab and Shift+Tab move the focus between the controls in the
// order they are drawn, which is reading order; Enter or Space presses the focused control;
// Escape backs out of what is showing. The focused control carries an outline once the
// keyboard has been used, until the mouse is.
#include <imgui.h>

namespace zor::ui {

// Once per frame before the screen: takes this frame's keys and moves the focus.
void begin_keyboard_frame();
// Once per frame after the screen: a focus whose control is gone goes to the preferred one.
void end_keyboard_frame();

// Enter or Space pressed the control with this id in this frame.
bool pressed_by_key(ImGuiID id);
// The focus reached this control by Tab in this frame.
bool focus_arrived(ImGuiID id);
// The control just drawn (the toolkit's last item) as a stop of the focus; a disabled one is
// passed over. Outlines it when it has the focus.
void focus_stop(ImGuiID id, bool enabled);

// The controls of a drop-down list while it shows: Tab keeps to them.
void begin_focus_list();
void end_focus_list();

void focus_on(ImGuiID id);
// The control that has the focus, 0 for none.
ImGuiID focused_control();
// Where the focus goes when the focused control is not on screen (PLAY on the main screen).
void prefer_focus(ImGuiID id);
// The screen changed: the focus starts again at the preferred control.
void reset_focus();

// Escape was pressed in this frame and nothing has taken it yet; takes it.
bool take_escape();

}  // namespace zor::ui
