/*
 * Finds programs in the PATH folders and runs short-lived helpers to their end. The two runners
 * share one spawn step and one wait step: a program that can't be started comes back as an error
 * text, while one that ran and exited with a nonzero code is still a successful result. The
 * capturing runner collects standard output through a pipe and leaves standard error as inherited.
 */
#include "platform/helper_programs.hpp"
#include "platform/posix/captured_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace zor::platform {
namespace {

// posix_spawn reports a program that cannot be executed as its return value (glibc spawns
// with vfork semantics and passes the exec error back).
[[nodiscard]] Result<pid_t> spawn(const Path& program, const std::vector<OsString>& args,
                                  const posix_spawn_file_actions_t* actions) {
  // The argument list takes writable pointers, so the texts are copied first. The copies are
  // complete before a pointer into them is taken, since growing the vector could move the strings.
  std::string prog = program.native();
  std::vector<std::string> copies(args.begin(), args.end());
  std::vector<char*> argv{prog.data()};
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int rc = ::posix_spawn(&pid, prog.c_str(), actions, nullptr, argv.data(), environ);
      rc != 0)
    return fail(os_error_text(rc));
  return pid;
}

[[nodiscard]] Result<int> wait_for_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(last_os_error_text());
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell's convention: a child killed by signal 9 gives 137.
  return 128 + WTERMSIG(status);
}

}  // namespace

Result<Path> find_program(std::string_view name) {
  // Without PATH, the shell's own default.
  const OsString path_list = get_env("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  // With "/bin:/usr/bin" (13 characters) start goes 0, 5, 14, and 14 ends the loop.
  while (start <= path_list.size()) {
    std::size_t end = path_list.find(':', start);
    if (end == OsString::npos) end = path_list.size();
    const Path dir(path_list.substr(start, end - start));
    start = end + 1;
    // Empty and relative entries are skipped, so the result doesn't depend on the current folder.
    if (!dir.is_absolute()) continue;
    const Path candidate = dir / Path(std::string(name));
    // Folders can pass the X_OK test too, hence the check for a regular file.
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return fail(os_error_text(ENOENT));
}

Result<int> run_and_wait(const Path& program, const std::vector<OsString>& args) {
  auto pid = spawn(program, args, nullptr);
  if (!pid) return fail(pid.error());
  return wait_for_exit(*pid);
}

Result<CapturedRun> run_and_capture(const Path& program, const std::vector<OsString>& args) {
  int pipe_fds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child, which gets just the duplicate
  // on descriptor 1.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(last_os_error_text());
  posix_spawn_file_actions_t actions;
  const int init = ::posix_spawn_file_actions_init(&actions);
  // rc carries the first failure past the later steps, while init remembers whether there is
  // anything to destroy.
  int rc = init;
  if (rc == 0) rc = ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  Result<pid_t> pid = rc == 0 ? spawn(program, args, &actions) : fail(os_error_text(rc));
  if (init == 0) ::posix_spawn_file_actions_destroy(&actions);
  // Our copy of the writing end must be closed, or the read below would never see the end.
  ::close(pipe_fds[1]);
  CapturedRun run;
  if (pid) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      run.output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(pipe_fds[0]);
  if (!pid) return fail(pid.error());
  // Waiting comes after reading to the end: a child blocked on a full pipe would never exit.
  auto code = wait_for_exit(*pid);
  if (!code) return fail(code.error());
  run.exit_code = *code;
  return run;
}

}  // namespace zor::platform
