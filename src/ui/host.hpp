#pragma once
// What the frame function needs from outside the toolkit: the window around it and a few desktop
// operations. The program gives GLFW and the system's; the tests give stand-ins.
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace zor::ui {

class Window {
 public:
  virtual ~Window() = default;
  // Draw a frame no later than `after` from now, even without input.
  virtual void request_repaint(std::chrono::nanoseconds after) = 0;
  // End the loop after this frame; the launcher then exits.
  virtual void close() = 0;
  // What was dropped onto the window since the last frame, in the order reported.
  virtual std::vector<platform::Path> take_dropped() = 0;
  // A texture of RGBA pixels, sharp when scaled; it lives as long as the window.
  virtual ImTextureID make_texture(std::span<const std::uint8_t> rgba, int width, int height) = 0;
  // Whether the window came to the front since the last frame: the player may have been at the
  // launcher's files meanwhile.
  virtual bool take_focus_gained() = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The chosen path, nothing when cancelled, or a message when no chooser could be shown.
  // Both keep the window waiting.
  [[nodiscard]] virtual Result<std::optional<platform::Path>> choose_folder(std::string_view title) = 0;
  [[nodiscard]] virtual Result<std::optional<platform::Path>> choose_zip_file() = 0;
  virtual void show_in_explorer(const platform::Path& path) = 0;
  virtual void remove_everything(const platform::Path& data_dir) = 0;
};

}  // namespace zor::ui
