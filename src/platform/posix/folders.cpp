#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/platform.hpp"

namespace zor::platform {
namespace {

std::optional<Path> home() {
  auto value = get_env("HOME");
  if (!value || value->empty()) return std::nullopt;
  return Path(*value);
}

// xdg-user-dir knows a Desktop renamed by the user or by the locale.
std::optional<Path> xdg_user_dir(const char* name) {
  const std::string command = std::string("xdg-user-dir ") + name + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
  const int status = ::pclose(pipe);
  if (status != 0) return std::nullopt;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  if (out.empty() || out.front() != '/') return std::nullopt;
  return Path(out);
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

std::optional<Path> canonical(const Path& path) {
  std::error_code ec;
  auto resolved = std::filesystem::canonical(path, ec);
  if (ec) return std::nullopt;
  return resolved;
}

}  // namespace zor::platform
