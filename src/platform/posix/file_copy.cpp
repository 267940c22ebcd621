#include "platform/file_copy.hpp"

namespace zor::platform {

Status copy_file_replacing(const Path& from, const Path& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return fail(error_text(ec));
  return {};
}

}  // namespace zor::platform
