#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/process.hpp"

extern char** environ;

namespace zor::platform {
namespace {

void close_fd(std::intptr_t fd) {
  if (fd >= 0) ::close(static_cast<int>(fd));
}

}  // namespace

Result<ChildLog> ChildLog::create(const Path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(last_os_error_text());
  return ChildLog(fd);
}

ChildLog::ChildLog(ChildLog&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

ChildLog& ChildLog::operator=(ChildLog&& other) noexcept {
  if (this != &other) {
    close_fd(handle_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

ChildLog::~ChildLog() { close_fd(handle_); }

Result<ChildStreams> ChildStreams::into(const ChildLog& log) {
  const int output = ::fcntl(static_cast<int>(log.handle_), F_DUPFD_CLOEXEC, 0);
  if (output < 0) return fail(last_os_error_text());
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0) {
    const int err = errno;
    ::close(output);
    return fail(os_error_text(err));
  }
  return ChildStreams(input, output, log.handle_);
}

ChildStreams::ChildStreams(ChildStreams&& other) noexcept
    : input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)),
      error_(std::exchange(other.error_, -1)) {}

ChildStreams::~ChildStreams() {
  close_fd(input_);
  close_fd(output_);
}

Result<Process> Process::start(const Path& program, const std::vector<OsString>& args,
                               const Path& working_dir, const ChildStreams& streams) {
  std::error_code ec;
  std::string prog = std::filesystem::absolute(program, ec).native();
  if (ec) return fail(error_text(ec));
  std::vector<std::string> copies(args.begin(), args.end());
  std::vector<char*> argv;
  argv.push_back(prog.data());
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (const int rc = ::posix_spawn_file_actions_init(&actions); rc != 0) return fail(os_error_text(rc));
  int rc = ::posix_spawn_file_actions_adddup2(&actions, static_cast<int>(streams.input_), 0);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&actions, static_cast<int>(streams.output_), 1);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&actions, static_cast<int>(streams.error_), 2);
  if (rc == 0) rc = ::posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  pid_t pid = 0;
  // glibc spawns with vfork semantics and reports a failed chdir or exec as the return value.
  if (rc == 0) rc = ::posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail(os_error_text(rc));
  return Process(pid, -1);
}

// The child keeps running; nothing of it is held but its id, which is simply forgotten.
void Process::let_go() { handle_ = -1; }

void Process::stop() {
  if (reaped_ || handle_ < 0) return;
  const auto pid = static_cast<pid_t>(handle_);
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &wait_status_, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

Result<bool> Process::has_ended() {
  if (reaped_) return true;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(static_cast<pid_t>(handle_), &status, WNOHANG);
    if (r == 0) return false;
    if (r > 0) {
      wait_status_ = status;
      reaped_ = true;
      return true;
    }
    if (errno != EINTR) return fail(last_os_error_text());
  }
}

Result<int> Process::exit_code() const {
  if (!reaped_) return fail(os_error_text(ECHILD));
  if (WIFEXITED(wait_status_)) return WEXITSTATUS(wait_status_);
  if (WIFSIGNALED(wait_status_)) return 128 + WTERMSIG(wait_status_);
  return fail(os_error_text(ECHILD));
}

}  // namespace zor::platform
