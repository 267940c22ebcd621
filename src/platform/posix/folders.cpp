#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace zor::platform {
namespace {

std::optional<Path> home() {
  auto value = get_env("HOME");
  if (!value || value->empty()) return std::nullopt;
  return Path(*value);
}

// The user's folders as xdg-user-dirs keeps them (a Desktop renamed by the user or by the
// locale), read from its file rather than by starting its script at every launch. A value is
// "$HOME/..." or an absolute path, in double quotes with backslash escapes.
std::optional<Path> xdg_user_dir(std::string_view name) {
  Path config;
  if (auto xdg = get_env("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/') config = Path(*xdg);
  else if (auto h = home()) config = *h / ".config";
  else return std::nullopt;
  std::ifstream in(config / "user-dirs.dirs");
  const std::string key = "XDG_" + std::string(name) + "_DIR=\"";
  std::optional<Path> found;
  for (std::string line; std::getline(in, line);) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value;
    bool closed = false;
    for (std::size_t i = start + key.size(); i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) value += line[++i];
      else if (line[i] == '"') {
        closed = true;
        break;
      } else value += line[i];
    }
    if (!closed) continue;
    // The last assignment wins, as when the shell reads the file.
    if (value.starts_with("$HOME")) {
      const auto h = home();
      if (!h) continue;
      const std::string rest = value.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;
      found = rest.empty() ? *h : *h / rest.substr(1);
    } else if (value.starts_with('/')) {
      found = Path(value);
    }
  }
  return found;
}

}  // namespace

std::optional<Path> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::LocalAppData:
    case KnownFolder::RoamingAppData: {
      // One XDG data home serves both: Linux has no roaming profile.
      if (auto xdg = get_env("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/')
        return Path(*xdg);
      if (auto h = home()) return *h / ".local" / "share";
      return std::nullopt;
    }
    case KnownFolder::Desktop: {
      if (auto d = xdg_user_dir("DESKTOP")) return d;
      if (auto h = home()) return *h / "Desktop";
      return std::nullopt;
    }
  }
  return std::nullopt;
}

Result<Path> own_program_path() {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n < 0) return fail(last_os_error_text());
  if (static_cast<std::size_t>(n) >= buffer.size()) return fail(os_error_text(ENAMETOOLONG));
  buffer.resize(static_cast<std::size_t>(n));
  return Path(buffer);
}

std::optional<Path> short_path(const Path&) { return std::nullopt; }

}  // namespace zor::platform
