#pragma once
// The one window: GLFW with the toolkit's OpenGL 3 renderer, drawing frames only when needed.
#include <functional>
#include <span>
#include <string>

#include "platform/result.hpp"
#include "ui/app.hpp"
#include "ui/host.hpp"

namespace zor::ui {

struct WindowParameters {
  std::string title;
  int width = 0;   // inner size at start, and the smallest it can be made
  int height = 0;
  std::string app_id;
  std::span<const unsigned char> icon_rgba;  // square, fully opaque
  int icon_size = 0;
};

// Starts GLFW; false when it cannot. What it loads that must outlive glfwTerminate stays
// loaded until the process ends.
[[nodiscard]] bool start_glfw();

// Opens the window, builds the application once the toolkit exists (before the first frame),
// and draws frames until the window closes. The error is the toolkit's description of what failed.
[[nodiscard]] Status run_window(const WindowParameters& parameters, const std::function<App()>& build, Desktop& desktop);

}  // namespace zor::ui
