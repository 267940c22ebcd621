#pragma once
// The launcher installs itself into the data folder with a Desktop and a Start-menu entry, and
// can remove everything it installed.
#include <optional>
#include <string>
#include <vector>

#include "app/icon_files.hpp"
#include "platform/platform.hpp"

namespace zor {

// Where the shortcuts go: the Desktop, then the Start menu (platform::shortcut_places).
std::vector<platform::Path> shortcut_list();
// The window icon's files that the Linux entries name, in the icon theme of $XDG_DATA_HOME.
// None on Windows, and none when the system names no data home.
std::vector<IconFile> icon_file_list();

// Copies the running program over the installed one when they differ, and writes the shortcuts
// and icons when the program was copied or one of them is missing. A message for the start-up
// status, or nothing.
[[nodiscard]] std::optional<std::string> self_install(const platform::Path& running_program,
                                                      const platform::Path& data_dir);
// The same with the shortcuts and icons named by the caller.
[[nodiscard]] std::optional<std::string> self_install(const platform::Path& running_program,
                                                      const platform::Path& data_dir,
                                                      const std::vector<platform::Path>& shortcuts,
                                                      const std::vector<IconFile>& icons = {});

// Writes the icons, then every shortcut of the list, pointing at the installed program with the
// data folder as working folder. Blocks until done. A message, or nothing: an icon that cannot
// be written leaves the entries working, so it goes unreported.
[[nodiscard]] std::optional<std::string> make_shortcuts(const std::vector<platform::Path>& shortcuts,
                                                        const std::vector<IconFile>& icons,
                                                        const platform::Path& installed_program,
                                                        const platform::Path& data_dir);

// Deletes the shortcuts and icons and starts the delayed deletion of the whole data folder.
// Never fails visibly; the caller closes the window right after.
void remove_everything(const platform::Path& data_dir);
void remove_everything(const platform::Path& data_dir, const std::vector<platform::Path>& shortcuts,
                       const std::vector<IconFile>& icons = {});

}  // namespace zor
