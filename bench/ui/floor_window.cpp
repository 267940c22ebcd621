// The floor the launcher's window is measured against: a bare Dear ImGui window on GLFW and
// OpenGL 3, of the launcher's size at the monitor's scale, redrawn as often as the launcher's
// animated Hall picture (6.07 frames a second) and otherwise idle. The top left corner gets the
// same white mark the launcher's corner gem has, so one test tells both first frames.
//   zor_bench_floor_window
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_opengl3_loader.h>

#include <cstdio>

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

  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  ImFontConfig font;
  font.SizePixels = 13 * scale;
  io.Fonts->AddFontDefault(&font);
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 130");

  constexpr double FRAME_SECONDS = 1 / 6.07;
  long frames = 0;
  while (!glfwWindowShouldClose(window)) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    const ImGuiViewport& view = *ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(view.Pos);
    ImGui::SetNextWindowSize(view.Size);
    ImGui::Begin("Floor", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::Text("A bare window, frame %ld", ++frames);
    ImGui::End();
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(16 * scale, 16 * scale),
                                                  IM_COL32_WHITE);
    ImGui::Render();
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
    glfwWaitEventsTimeout(FRAME_SECONDS);
  }
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  std::printf("%ld frames\n", frames);
  return 0;
}
