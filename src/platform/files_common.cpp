#include "platform/platform.hpp"

namespace zor::platform {

// Built on the sides' own OutFile and std::filesystem, so one body serves both systems.

Status write_file(const Path& path, std::string_view bytes) {
  auto file = OutFile::create(path);
  if (!file) return fail(file.error());
  if (auto w = file->write(bytes); !w) return w;
  return file->close();
}

std::optional<Path> canonical(const Path& path) {
  std::error_code ec;
  auto resolved = std::filesystem::canonical(path, ec);
  if (ec) return std::nullopt;
  return resolved;
}

}  // namespace zor::platform
