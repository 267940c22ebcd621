#include "platform/file_copy.hpp"
#include "platform/platform.hpp"

namespace zor::platform {
namespace {

// The one way a file is replaced: made whole beside the target, renamed over it, and the staged
// file removed again whatever step fails.
template <typename Fill>
[[nodiscard]] Status stage_then_rename(const Path& path, std::string_view staged, Fill fill) {
  Path beside = path;
  beside += os_from_utf8(staged);
  Status done = fill(beside);
  if (done) done = rename_replacing(beside, path);
  if (!done) {
    std::error_code ignored;
    std::filesystem::remove(beside, ignored);
  }
  return done;
}

}  // namespace

Status replace_file(const Path& path, std::string_view bytes, std::string_view staged) {
  return stage_then_rename(path, staged, [&](const Path& beside) { return write_file(beside, bytes); });
}

Status copy_file_replacing(const Path& from, const Path& to) {
  // A copy keeps the program's permission bits, which a plain write would not.
  return stage_then_rename(to, ".part", [&](const Path& beside) { return platform::copy_file(from, beside); });
}

}  // namespace zor::platform
