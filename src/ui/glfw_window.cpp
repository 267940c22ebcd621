#include "ui/glfw_window.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_opengl3_loader.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "look/scale.hpp"
#include "look/theme.hpp"
#include "platform/memory.hpp"
#include "platform/shared_library.hpp"
#include "ui/frame.hpp"
#include "ui/input_queue.hpp"
#include "ui/screen_room.hpp"

// The toolkit's OpenGL loader leaves out what only our own textures use.
#ifndef GL_NEAREST
#define GL_NEAREST 0x2600
#endif

namespace zor::ui {

namespace {

using Clock = std::chrono::steady_clock;

std::string glfw_failure = "the window system failed";

void remember_failure(int, const char* description) {
  if (description != nullptr) glfw_failure = description;
}

// What input changes is laid out a frame or two later (a list that opens, a hover), so a few
// more frames follow any input.
constexpr int FRAMES_AFTER_INPUT = 3;

class GlfwHost final : public Window {
 public:
  explicit GlfwHost(GLFWwindow* window) : window_(window) {}

  void request_repaint(std::chrono::nanoseconds after) override {
    const auto when = Clock::now() + after;
    if (!due_ || when < *due_) due_ = when;
  }
  void close() override { glfwSetWindowShouldClose(window_, GLFW_TRUE); }
  std::vector<platform::Path> take_dropped() override { return std::exchange(dropped_, {}); }
  ImTextureID make_texture(std::span<const std::uint8_t> rgba, int width, int height) override {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    textures_.push_back(texture);
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture));
  }

  bool take_focus_gained() override { return std::exchange(focus_gained_, false); }
  void note_focus(bool focused) {
    if (focused) focus_gained_ = true;
    note_input();
  }

  void release_textures() {
    if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    textures_.clear();
  }

  // Waits for input or the nearest repaint request; true when a frame should be drawn.
  void wait() {
    if (!keys_.empty()) {
      glfwPollEvents();
    } else if (frames_after_input_ > 0) {
      --frames_after_input_;
      glfwPollEvents();
    } else if (due_) {
      const auto left = std::chrono::duration<double>(*due_ - Clock::now()).count();
      if (left > 0) glfwWaitEventsTimeout(left);
      else glfwPollEvents();
    } else {
      glfwWaitEvents();
    }
    if (input_seen_) frames_after_input_ = FRAMES_AFTER_INPUT;
    input_seen_ = false;
    // Requests made by the coming frame decide the next wait.
    due_.reset();
  }

  void note_input() { input_seen_ = true; }
  void note_key(int key, int scancode, int action, int mods) {
    using Kind = InputEvent::Kind;
    const Kind kind = action == GLFW_PRESS ? Kind::press : action == GLFW_RELEASE ? Kind::release : Kind::repeat;
    const bool modifier = key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER;
    keys_.push({kind, key, scancode, mods, modifier});
    note_input();
  }
  void note_char(unsigned int c) {
    keys_.push({InputEvent::Kind::character, static_cast<int>(c), 0, 0, false});
    note_input();
  }
  // The keys of the coming frame go to the toolkit as the window system gave them.
  void feed_keys() {
    using Kind = InputEvent::Kind;
    for (const InputEvent& e : keys_.take_frame()) {
      if (e.kind == Kind::character) {
        ImGui_ImplGlfw_CharCallback(window_, static_cast<unsigned int>(e.key));
        continue;
      }
      const int action = e.kind == Kind::press ? GLFW_PRESS : e.kind == Kind::release ? GLFW_RELEASE : GLFW_REPEAT;
      ImGui_ImplGlfw_KeyCallback(window_, e.key, e.scancode, action, e.mods);
    }
  }
  void note_scale(float scale) {
    scale_ = scale;
    input_seen_ = true;
  }
  // The content scale the window was last told of, once; nothing when it has not changed.
  std::optional<float> take_scale() { return std::exchange(scale_, std::nullopt); }
  void add_dropped(int count, const char** paths) {
    for (int i = 0; i < count; ++i) dropped_.push_back(platform::path_from_utf8(paths[i]));
  }

 private:
  GLFWwindow* window_;
  std::optional<Clock::time_point> due_;
  int frames_after_input_ = FRAMES_AFTER_INPUT;
  bool input_seen_ = false;
  std::vector<platform::Path> dropped_;
  std::vector<GLuint> textures_;
  std::optional<float> scale_;
  InputQueue keys_;
  bool focus_gained_ = false;
};

GlfwHost& host_of(GLFWwindow* w) { return *static_cast<GlfwHost*>(glfwGetWindowUserPointer(w)); }

// Installed before the toolkit's own callbacks, which call these after theirs.
void install_input_callbacks(GLFWwindow* w) {
  glfwSetCursorPosCallback(w, [](GLFWwindow* win, double, double) { host_of(win).note_input(); });
  glfwSetMouseButtonCallback(w, [](GLFWwindow* win, int, int, int) { host_of(win).note_input(); });
  glfwSetScrollCallback(w, [](GLFWwindow* win, double, double) { host_of(win).note_input(); });
  glfwSetWindowFocusCallback(w, [](GLFWwindow* win, int focused) { host_of(win).note_focus(focused != 0); });
  glfwSetCursorEnterCallback(w, [](GLFWwindow* win, int) { host_of(win).note_input(); });
  glfwSetWindowSizeCallback(w, [](GLFWwindow* win, int, int) { host_of(win).note_input(); });
  glfwSetWindowRefreshCallback(w, [](GLFWwindow* win) { host_of(win).note_input(); });
  glfwSetWindowContentScaleCallback(w, [](GLFWwindow* win, float x, float) { host_of(win).note_scale(x); });
  glfwSetDropCallback(w, [](GLFWwindow* win, int count, const char** paths) {
    host_of(win).add_dropped(count, paths);
    host_of(win).note_input();
  });
}
// Installed after the toolkit's: keys and characters wait in the queue, which hands them on.
void install_key_callbacks(GLFWwindow* w) {
  glfwSetKeyCallback(w, [](GLFWwindow* win, int key, int scancode, int action, int mods) {
    host_of(win).note_key(key, scancode, action, mods);
  });
  glfwSetCharCallback(w, [](GLFWwindow* win, unsigned int c) { host_of(win).note_char(c); });
}

void draw_frame(GLFWwindow* w, App& app, GlfwHost& host, Desktop& desktop) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  on_frame(app, host, desktop);
  ImGui::Render();
  int width = 0, height = 0;
  glfwGetFramebufferSize(w, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(w);
}

// The font atlas at the display scale goes to the renderer (with its shaders the first time),
// and neither its pixels nor the font files it was built from are kept: the texture holds them.
void upload_fonts(bool first) {
  if (first) {
    ImGui_ImplOpenGL3_CreateDeviceObjects();
  } else {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  look::release_font_sources(*ImGui::GetIO().Fonts);
  platform::release_free_memory();
}

// The inner size is given in logical pixels; it can be made larger, never smaller than that.
void limit_size(GLFWwindow* w, const WindowParameters& p) {
  const int min_width = static_cast<int>(look::whole_px(static_cast<float>(p.width)));
  const int min_height = static_cast<int>(look::whole_px(static_cast<float>(p.height)));
  glfwSetWindowSizeLimits(w, min_width, min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
  int width = 0, height = 0;
  glfwGetWindowSize(w, &width, &height);
  if (width < min_width || height < min_height)
    glfwSetWindowSize(w, std::max(width, min_width), std::max(height, min_height));
}

// The window moved to a monitor of another scale: the look is laid out again for it. Windows
// resizes the window itself (it is created scaled to its monitor).
void rescale(GLFWwindow* w, const WindowParameters& p, float scale) {
  const float before = look::display_scale();
  look::set_display_scale(scale);
  if (look::display_scale() == before) return;
  look::apply_theme();
  upload_fonts(false);
  limit_size(w, p);
}

// Asked at each game's start: the launcher's window may have moved to another monitor.
std::optional<ScreenRoom> screen_room_of(GLFWwindow* w) {
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  std::vector<ScreenRect> work_areas;
  for (int i = 0; i < count; ++i) {
    ScreenRect area;
    glfwGetMonitorWorkarea(monitors[i], &area.x, &area.y, &area.width, &area.height);
    work_areas.push_back(area);
  }
  ScreenRect inner;
  glfwGetWindowPos(w, &inner.x, &inner.y);
  glfwGetWindowSize(w, &inner.width, &inner.height);
  FrameSize frame;
  glfwGetWindowFrameSize(w, &frame.left, &frame.top, &frame.right, &frame.bottom);
  return screen_room(inner, frame, work_areas);
}

}  // namespace

bool start_glfw() {
  if (!glfwInit()) return false;
  // GLFW loads the first XInput it finds and frees it at glfwTerminate. Wine's XInput waits at
  // its unloading for its update thread to say it is done, a step before the thread leaves the
  // library's code: a thread held up in that gap runs into unmapped memory as the window closes.
  static constexpr std::string_view XINPUT[] = {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll",
                                                "xinput1_2.dll", "xinput1_1.dll"};
  platform::keep_loaded(XINPUT);
  return true;
}

Status run_window(const WindowParameters& p, const std::function<App()>& build, Desktop& desktop) {
  glfwSetErrorCallback(remember_failure);
  if (!start_glfw()) return fail(glfw_failure);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  // Opened at the monitor's content scale: 640 x 540 logical pixels are 960 x 810 at 150 %.
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, p.app_id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, p.app_id.c_str());
  GLFWwindow* w = glfwCreateWindow(p.width, p.height, p.title.c_str(), nullptr, nullptr);
  if (w == nullptr) {
    glfwTerminate();
    return fail(glfw_failure);
  }
  float scale = 1;
  glfwGetWindowContentScale(w, &scale, nullptr);
  look::set_display_scale(scale);
  limit_size(w, p);
  if (p.icon_size > 0 && p.icon_rgba.size() == static_cast<std::size_t>(p.icon_size * p.icon_size * 4)) {
    std::vector<unsigned char> pixels(p.icon_rgba.begin(), p.icon_rgba.end());
    const GLFWimage icon{p.icon_size, p.icon_size, pixels.data()};
    glfwSetWindowIcon(w, 1, &icon);
  }
  glfwMakeContextCurrent(w);
  glfwSwapInterval(1);

  GlfwHost host(w);
  glfwSetWindowUserPointer(w, &host);
  install_input_callbacks(w);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  const bool backends = ImGui_ImplGlfw_InitForOpenGL(w, true) && ImGui_ImplOpenGL3_Init("#version 130");
  Status result;
  if (!backends) {
    result = fail("OpenGL 3 could not be set up");
  } else {
    install_key_callbacks(w);
    {
      App app = build();
      app.launcher.set_screen_lookup([w] { return screen_room_of(w); });
      upload_fonts(true);
      while (!glfwWindowShouldClose(w)) {
        host.wait();
        if (glfwWindowShouldClose(w)) break;
        if (const auto changed = host.take_scale()) rescale(w, p, *changed);
        host.feed_keys();
        draw_frame(w, app, host, desktop);
      }
      host.release_textures();
    }
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
  }
  ImGui::DestroyContext();
  glfwDestroyWindow(w);
  glfwTerminate();
  return result;
}

}  // namespace zor::ui
