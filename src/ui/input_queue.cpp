/*
 * Splits the queued input into frames, leaving whatever must wait at the front of the deque.
 */
#include "ui/input_queue.hpp"

#include <algorithm>

namespace zor::ui {

std::vector<InputEvent> InputQueue::take_frame() {
  std::vector<InputEvent> frame;
  std::vector<int> changed;
  while (!events_.empty()) {
    const InputEvent next = events_.front();
    const bool change = next.kind == InputEvent::Kind::press || next.kind == InputEvent::Kind::release;
    if (change) {
      // Stops before the pop, so Tab down, up, down takes three calls, one event each.
      if (std::find(changed.begin(), changed.end(), next.key) != changed.end()) break;
      changed.push_back(next.key);
    }
    frame.push_back(next);
    events_.pop_front();
    if (next.kind == InputEvent::Kind::press && !next.modifier) break;
  }
  return frame;
}

}  // namespace zor::ui
