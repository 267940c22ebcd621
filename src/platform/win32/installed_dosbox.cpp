#include "platform/installed_dosbox.hpp"

#include <fmt/format.h>

namespace zor::platform {

// Players on Windows get DOSBox with the launcher; when it is gone, a new download brings it.
Result<DosboxCommand> find_installed_dosbox(const Path& carried) {
  return fail(fmt::format("DOSBox is missing ({}). Please download ZOR Ascendra again.", display(carried)));
}

// There is no Flatpak on Windows.
std::vector<OsString> flatpak_run_args(const Path&) { return {}; }

}  // namespace zor::platform
