#include "platform/file_copy.hpp"

namespace zor::platform {

Status copy_file_replacing(const Path& from, const Path& to) {
  Path part = to;
  // Appends to the file name, so "a.bin" becomes "a.bin.part" in the same folder, where the rename
  // can replace the target in one step.
  part += ".part";
  std::error_code ec;
  std::error_code ignored;
  std::filesystem::copy_file(from, part, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::rename(part, to, ec);
  if (ec) {
    std::filesystem::remove(part, ignored);
    return fail(error_text(ec));
  }
  return {};
}

}  // namespace zor::platform
