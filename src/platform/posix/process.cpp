#include <spawn.h>
#include <sys/types.h>

#include <cerrno>

#include "platform/platform.hpp"

extern char** environ;

namespace zor::platform {

Status start_detached(const Path& program, const std::vector<OsString>& args) {
  std::vector<char*> argv;
  std::string prog = program.native();
  argv.push_back(prog.data());
  std::vector<std::string> copies(args.begin(), args.end());
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn reports a program that cannot be executed as its return value (glibc uses
  // vfork + exec and passes the exec error back).
  const int rc = ::posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return fail(os_error_text(rc));
  return {};
}

}  // namespace zor::platform
