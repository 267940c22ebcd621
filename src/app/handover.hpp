#pragma once
#include <optional>
#include <vector>

#include "platform/platform.hpp"

namespace zor {

// The installed program to hand over to, when it is another file than the running one, exists,
// and the settings record a newer launcher than this build; empty otherwise.
std::optional<platform::Path> handover_target(const platform::Path& data_dir,
                                              const Result<platform::Path>& own_program);

// Starts the installed copy with our arguments; true when it started and this run should end.
bool hand_over(const platform::Path& data_dir, const std::vector<platform::OsString>& args);

}  // namespace zor
