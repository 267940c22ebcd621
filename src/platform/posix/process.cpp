#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

#include "platform/platform.hpp"

extern char** environ;

namespace zor::platform {
namespace {

// Programs started and let go are reaped at the next start, so a long run that opens the file
// manager again and again does not collect zombies. Only our own detached children are waited
// for: the emulator's process is polled by its owner.
std::mutex detached_mutex;
std::vector<pid_t> detached;

void reap_finished() {
  std::erase_if(detached, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

Status start_detached(const Path& program, const std::vector<OsString>& args) {
  std::vector<char*> argv;
  std::string prog = program.native();
  argv.push_back(prog.data());
  std::vector<std::string> copies(args.begin(), args.end());
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::lock_guard lock(detached_mutex);
  reap_finished();
  pid_t pid = 0;
  // posix_spawn reports a program that cannot be executed as its return value (glibc uses
  // vfork + exec and passes the exec error back).
  const int rc = ::posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return fail(os_error_text(rc));
  detached.push_back(pid);
  return {};
}

std::uint32_t own_process_id() { return static_cast<std::uint32_t>(::getpid()); }

bool process_alive(std::uint32_t id) {
  // 0 and ids that turn negative as a pid_t name process groups to kill(), not one process.
  if (id == 0 || id > static_cast<std::uint32_t>(INT_MAX)) return false;
  if (::kill(static_cast<pid_t>(id), 0) == 0) return true;
  return errno != ESRCH;  // EPERM: it exists, as someone else's
}

}  // namespace zor::platform
