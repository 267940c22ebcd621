#pragma once
#include "platform/platform.hpp"

namespace zor::platform {

// Copies a file over another one, replacing it. The copy is made beside the target as
// "{to}.part" and renamed over it, so a full disk or a locked target leaves the old file whole;
// the part goes again after a failure. (std::filesystem::copy_file cannot replace a file with
// the MinGW build of libstdc++ 12.) The error is the system error text.
Status copy_file_replacing(const Path& from, const Path& to);

}  // namespace zor::platform
