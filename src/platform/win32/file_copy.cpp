#include "platform/file_copy.hpp"

#include <windows.h>

namespace zor::platform {

Status copy_file_replacing(const Path& from, const Path& to) {
  if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) return fail(last_os_error_text());
  return {};
}

}  // namespace zor::platform
