#pragma once
// Keys and typed characters in the order they came, handed to the toolkit a frame's worth at a
// time. ImGui 1.86 reads a key as down or up once per frame, so two changes of one key seen in a
// frame are lost, and two presses in a frame (two Tabs typed faster than the frames) read as one.
#include <cstddef>
#include <deque>
#include <vector>

namespace zor::ui {

struct InputEvent {
  enum class Kind { press, release, repeat, character };
  Kind kind = Kind::press;
  int key = 0;  // the window system's key code; for a character, its code point
  int scancode = 0;
  int mods = 0;
  bool modifier = false;  // Shift, Ctrl, Alt or the system key: it changes how the next key reads
};

class InputQueue {
 public:
  void push(const InputEvent& event) { events_.push_back(event); }
  bool empty() const { return events_.empty(); }

  // What the coming frame gets, in order: up to and including the first press of a key that is
  // not a modifier, so each press has a frame of its own and what it does (a focus moved, a field
  // made ready for typing) comes before what follows; and never two changes of one key, so a key
  // tapped is seen down in one frame and up in a later one.
  std::vector<InputEvent> take_frame();

 private:
  std::deque<InputEvent> events_;
};

}  // namespace zor::ui
