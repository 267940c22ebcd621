#pragma once
// Native file choosers. Both keep the caller waiting until the player has chosen or cancelled.
#include <optional>
#include <string_view>

#include "platform/platform.hpp"

namespace zor::platform {

// The chosen path, nothing when cancelled, or a message when no chooser could be shown.
[[nodiscard]] Result<std::optional<Path>> choose_folder(std::string_view title);
// A single file with one named filter ("Zip file" for *.zip and *.ZIP).
[[nodiscard]] Result<std::optional<Path>> choose_zip_file();

}  // namespace zor::platform
