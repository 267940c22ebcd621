// The floor the launcher's window is measured against: the least a window of the launcher's kind
// does, a GLFW window with an OpenGL 3 context of the launcher's size at the monitor's scale that
// only clears and swaps, as often as the launcher redraws for its animated Hall picture (6.07
// frames a second), and is otherwise idle. The top left corner gets the same white mark the
// launcher's corner gem has, so one probe tells both first frames.
//   zor_bench_floor_window
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>

namespace {

// The few OpenGL calls a clear takes, looked up through GLFW.
constexpr unsigned GL_COLOR_BUFFER_BIT = 0x4000;
constexpr unsigned GL_SCISSOR_TEST = 0x0C11;
struct Gl {
  void (*clear_color)(float, float, float, float);
  void (*clear)(unsigned);
  void (*enable)(unsigned);
  void (*disable)(unsigned);
  void (*scissor)(int, int, int, int);
  void (*viewport)(int, int, int, int);
};
template <typename F>
bool load(F& function, const char* name) {
  function = reinterpret_cast<F>(glfwGetProcAddress(name));
  return function != nullptr;
}

}  // namespace

int main() {
  if (!glfwInit()) return 1;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  GLFWwindow* window = glfwCreateWindow(640, 540, "Floor window", nullptr, nullptr);
  if (window == nullptr) return 1;
  float scale = 1;
  glfwGetWindowContentScale(window, &scale, nullptr);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  Gl gl{};
  if (!load(gl.clear_color, "glClearColor") || !load(gl.clear, "glClear") || !load(gl.enable, "glEnable") ||
      !load(gl.disable, "glDisable") || !load(gl.scissor, "glScissor") || !load(gl.viewport, "glViewport"))
    return 1;

  constexpr double FRAME_SECONDS = 1 / 6.07;
  const int mark = static_cast<int>(16 * scale);
  long frames = 0;
  while (!glfwWindowShouldClose(window)) {
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    gl.viewport(0, 0, width, height);
    gl.clear_color(0, 0, 0, 1);
    gl.clear(GL_COLOR_BUFFER_BIT);
    // The mark: OpenGL counts rows from the bottom.
    gl.enable(GL_SCISSOR_TEST);
    gl.scissor(0, height - mark, mark, mark);
    gl.clear_color(1, 1, 1, 1);
    gl.clear(GL_COLOR_BUFFER_BIT);
    gl.disable(GL_SCISSOR_TEST);
    glfwSwapBuffers(window);
    ++frames;
    glfwWaitEventsTimeout(FRAME_SECONDS);
  }
  glfwDestroyWindow(window);
  glfwTerminate();
  std::printf("%ld frames\n", frames);
  return 0;
}
