#pragma once
// update.log in the data folder: one "{seconds since 1970} {error}" line per problem of the
// update check. Players never see these texts; whoever helps them reads the file.
#include <span>
#include <string>

#include "platform/platform.hpp"

namespace zor {

// Appends the texts, all with the same time stamp. An old log that is unreadable, not UTF-8 or
// over 64 KiB is started afresh. Failures are ignored.
void write_update_log(const platform::Path& data_dir, std::span<const std::string> errors);

}  // namespace zor
