// The window's toolkit under Wine: what GLFW loads and frees must not be torn down under a
// thread that still runs in it.
#include <gtest/gtest.h>
#include <windows.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "ui/glfw_window.hpp"

namespace zor {
namespace {

// Wine's XInput stops its update thread as it is freed, and the thread may still be in the
// library's code when the library is unmapped: freed at glfwTerminate, a window that closes
// now and then crashes. It stays loaded to the end of the process.
TEST(GlfwStart, TheXInputLibraryOutlivesGlfw) {
  ASSERT_TRUE(ui::start_glfw()) << "GLFW needs a display";
  const wchar_t* loaded = nullptr;
  for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll", L"xinput1_2.dll", L"xinput1_1.dll"}) {
    if (::GetModuleHandleW(name) != nullptr) {
      loaded = name;
      break;
    }
  }
  ASSERT_NE(loaded, nullptr) << "GLFW loads an XInput library";
  glfwTerminate();
  EXPECT_NE(::GetModuleHandleW(loaded), nullptr) << "freed with GLFW";
}

}  // namespace
}  // namespace zor
