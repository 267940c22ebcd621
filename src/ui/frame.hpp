#pragma once
#include "ui/app.hpp"
#include "ui/host.hpp"

namespace zor::ui {

// Once per frame, on the interface thread: takes up what happened since the last frame (the
// emulator ended, a worker reported, something was dropped), then draws the screen.
void on_frame(App& app, Window& window, Desktop& desktop);

}  // namespace zor::ui
