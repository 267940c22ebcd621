/*
 * Appends update errors to a log in the data folder, one line each, stamped with seconds since the
 * epoch.
 */
#include "update/update_log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "platform/utf8.hpp"

namespace zor {

void write_update_log(const platform::Path& data_dir, std::span<const std::string> errors) {
  if (errors.empty()) return;
  const platform::Path path = data_dir / "update.log";
  std::string content = platform::read_file(path).value_or("");
  // An unreadable file counts as empty. The size is tested before appending, so the log can pass
  // 65536 bytes by one run's errors and is started afresh on the next.
  if (content.size() > 65536 || !utf8::is_valid(content)) content.clear();

  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
  for (const std::string& error : errors) content += fmt::format("{} {}\n", seconds, error);
  (void)platform::write_file(path, content);  // the log is these texts' last stop: nowhere is left to tell
}

}  // namespace zor
