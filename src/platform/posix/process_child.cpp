/*
 * Starts and watches child programs through file descriptors, posix_spawn and waitpid. A log file
 * is opened first, a set of streams is made from it, and the start puts those streams in place as
 * the child's descriptors 0, 1 and 2. What the start keeps is the process id, which polling hands
 * to waitpid until the child is collected; the status stored then answers for the exit code. A
 * value of -1 marks a descriptor or id that is no longer held.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.hpp"

extern char** environ;

namespace zor::platform {
namespace {

void close_fd(std::intptr_t fd) {
  if (fd >= 0) ::close(static_cast<int>(fd));
}

// Our environment with `set` put in, as "NAME=VALUE" texts.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, OsString>>& set) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('='));
    // With PATH in `set`, an inherited "PATH=/bin" is left out here, so the child does not get two
    // entries of that name.
    if (std::ranges::none_of(set, [&](const auto& s) { return s.first == name; })) out.emplace_back(entry);
  }
  for (const auto& [name, value] : set) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

Result<ChildLog> ChildLog::create(const Path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(last_os_error_text());
  return ChildLog(fd);
}

ChildLog::ChildLog(ChildLog&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

ChildLog& ChildLog::operator=(ChildLog&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    close_fd(handle_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

ChildLog::~ChildLog() { close_fd(handle_); }

Result<ChildStreams> ChildStreams::into(const ChildLog& log) {
  // The duplicate shares the log's file offset, so output and errors written through the two
  // descriptors follow each other instead of overwriting.
  const int output = ::fcntl(static_cast<int>(log.handle_), F_DUPFD_CLOEXEC, 0);
  if (output < 0) return fail(last_os_error_text());
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0) {
    // close() may change errno, so the reason open() failed is kept first.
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
  // error_ stays open here: it is the log's own descriptor, and the log closes it.
  close_fd(input_);
  close_fd(output_);
}

Result<Process> Process::start(const Path& program, const std::vector<OsString>& args,
                               const Path& working_dir, const ChildStreams& streams,
                               const StartOptions& options) {
  std::error_code ec;
  std::string prog = std::filesystem::absolute(program, ec).native();
  if (ec) return fail(error_text(ec));
  std::vector<std::string> copies(args.begin(), args.end());
  // argv holds pointers into prog and copies, so both must stay unchanged until the spawn.
  std::vector<char*> argv;
  argv.push_back(prog.data());
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (const int rc = ::posix_spawn_file_actions_init(&actions); rc != 0) return fail(os_error_text(rc));
  // From here rc holds the first error: later steps are skipped, but the cleanup still runs. The
  // dup2 copies lose close-on-exec, so they survive the exec that closes the originals.
  int rc = ::posix_spawn_file_actions_adddup2(&actions, static_cast<int>(streams.input_), 0);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&actions, static_cast<int>(streams.output_), 1);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&actions, static_cast<int>(streams.error_), 2);
  if (rc == 0) rc = ::posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  posix_spawnattr_t attributes;
  if (rc == 0) rc = ::posix_spawnattr_init(&attributes);
  const bool have_attributes = rc == 0;
  // Group id 0: the child leads a new group named by its own id.
  if (rc == 0 && options.own_group) rc = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  if (rc == 0 && options.own_group) rc = ::posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<std::string> env_texts;
  std::vector<char*> envp;
  if (!options.env.empty()) {
    env_texts = environment_with(options.env);
    // Taken only once env_texts is complete, since a growing vector moves its strings.
    for (auto& e : env_texts) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  pid_t pid = 0;
  // glibc spawns with vfork semantics and reports a failed chdir or exec as the return value.
  if (rc == 0)
    rc = ::posix_spawn(&pid, prog.c_str(), &actions, &attributes, argv.data(), envp.empty() ? environ : envp.data());
  if (have_attributes) ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail(os_error_text(rc));
  // A group leader's id is also its group's: child 4242 leads group 4242, which stop() signals as
  // -4242.
  return Process(pid, -1, options.own_group ? pid : -1);
}

// The child keeps running; nothing of it is held but its id, which is simply forgotten.
void Process::let_go() { handle_ = -1; }

void Process::stop() {
  // Once collected, the id may be given to an unrelated process, so it must not be signalled
  // again.
  if (reaped_ || handle_ < 0) return;
  const auto pid = static_cast<pid_t>(handle_);
  // Before the leader is collected its id cannot name another group, so this reaches only ours.
  ::kill(group_ >= 0 ? -static_cast<pid_t>(group_) : pid, SIGKILL);
  // Blocks until the child is collected; an interrupting signal only restarts the wait.
  while (::waitpid(pid, &wait_status_, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

std::uint32_t Process::id() const { return static_cast<std::uint32_t>(handle_); }

Result<bool> Process::has_ended() {
  // waitpid hands over a child's status only once, so later calls answer from the record.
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
  // wait_status_ starts as 0, which would otherwise read as an exit with code 0.
  if (!reaped_) return fail(os_error_text(ECHILD));
  if (WIFEXITED(wait_status_)) return WEXITSTATUS(wait_status_);
  // A child ended by SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(wait_status_)) return 128 + WTERMSIG(wait_status_);
  return fail(os_error_text(ECHILD));
}

}  // namespace zor::platform
