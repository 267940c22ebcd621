#pragma once
#include "platform/platform.hpp"

namespace zor::platform {

// Copies a file over another one, replacing it. std::filesystem::copy_file cannot be used for
// this on Windows: the MinGW build of libstdc++ 12 refuses to replace an existing file.
// The error is the system error text.
Status copy_file_replacing(const Path& from, const Path& to);

}  // namespace zor::platform
