/*
 * Forwards each desktop request to a free function and keeps no state between calls.
 */
#include "ui/system_desktop.hpp"

#include "app/self_install.hpp"
#include "platform/desktop.hpp"
#include "platform/dialogs.hpp"

namespace zor::ui {

Result<std::optional<platform::Path>> SystemDesktop::choose_folder(std::string_view title) {
  return platform::choose_folder(title);
}

Result<std::optional<platform::Path>> SystemDesktop::choose_zip_file() { return platform::choose_zip_file(); }

void SystemDesktop::show_in_explorer(const platform::Path& path) { platform::show_in_file_manager(path); }

// The qualifier is needed: the bare name would find this method first, not the free function.
void SystemDesktop::remove_everything(const platform::Path& data_dir) { zor::remove_everything(data_dir); }

}  // namespace zor::ui
