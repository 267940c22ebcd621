#pragma once
#include "ui/host.hpp"

namespace zor::ui {

// The desktop as the program sees it: the system's file choosers, file manager and removal.
class SystemDesktop final : public Desktop {
 public:
  [[nodiscard]] Result<std::optional<platform::Path>> choose_folder(std::string_view title) override;
  [[nodiscard]] Result<std::optional<platform::Path>> choose_zip_file() override;
  void show_in_explorer(const platform::Path& path) override;
  void remove_everything(const platform::Path& data_dir) override;
};

}  // namespace zor::ui
