/*
 * Copies to a .part file beside the target and then renames it over the target, so a failed copy
 * leaves the old target as it was.
 */
#include "platform/file_copy.hpp"

#include <windows.h>

namespace zor::platform {

Status copy_file_replacing(const Path& from, const Path& to) {
  Path part = to;
  part += L".part";
  if (::CopyFileW(from.c_str(), part.c_str(), FALSE) &&
      ::MoveFileExW(part.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
    return {};
  // The error text is taken first, because DeleteFileW may change the last error.
  Status failed = fail(last_os_error_text());
  ::DeleteFileW(part.c_str());
  return failed;
}

}  // namespace zor::platform
