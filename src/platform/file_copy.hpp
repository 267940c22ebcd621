#pragma once
#include "platform/platform.hpp"

namespace zor::platform {

// Copies a file over another one, replacing it, as replace_file does with "{to}.part" beside the
// target: a full disk or a locked target leaves the old file whole. (std::filesystem::copy_file
// cannot replace a file with the MinGW build of libstdc++ 12.) The error is the system error text.
[[nodiscard]] Status copy_file_replacing(const Path& from, const Path& to);

// A plain copy that overwrites `to`, with the permission bits of `from` on POSIX. The error is the
// system's own text and code (Windows: CopyFileW and GetLastError).
[[nodiscard]] Status copy_file(const Path& from, const Path& to);

}  // namespace zor::platform
