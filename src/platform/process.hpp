#pragma once
// Child programs the launcher watches: started with their standard streams redirected, asked
// whether they have ended without waiting, and let go without being stopped.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace zor::platform {

// The file a child writes its output to. Created or emptied; other programs may read, write
// and delete it while it is open (a player opens the log while the game runs).
class ChildLog {
 public:
  [[nodiscard]] static Result<ChildLog> create(const Path& path);
  ChildLog(ChildLog&& other) noexcept;
  ChildLog& operator=(ChildLog&& other) noexcept;
  ChildLog(const ChildLog&) = delete;
  ChildLog& operator=(const ChildLog&) = delete;
  ~ChildLog();

 private:
  friend class ChildStreams;
  explicit ChildLog(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

// A child's standard streams: input from the null device, output to a duplicate of the log's
// handle, errors to the log's handle itself. Borrows the log, which must outlive it.
class ChildStreams {
 public:
  [[nodiscard]] static Result<ChildStreams> into(const ChildLog& log);
  ChildStreams(ChildStreams&& other) noexcept;
  ChildStreams& operator=(ChildStreams&&) = delete;
  ChildStreams(const ChildStreams&) = delete;
  ChildStreams& operator=(const ChildStreams&) = delete;
  ~ChildStreams();

 private:
  friend class Process;
  ChildStreams(std::intptr_t input, std::intptr_t output, std::intptr_t error)
      : input_(input), output_(output), error_(error) {}
  std::intptr_t input_;
  std::intptr_t output_;
  std::intptr_t error_;  // the log's handle, not owned
};

// What a child gets beyond its program, arguments, folder and streams.
struct StartOptions {
  // The child and every program it starts form one group (POSIX: a process group of its own;
  // Windows: a job object), and stop() ends the whole group: a wrapper script that does not
  // exec would otherwise leave the program it started running.
  bool own_group = false;
  // Variables set in the child's environment, replacing inherited ones of the same name.
  std::vector<std::pair<std::string, OsString>> env = {};
};

// A started child program. Dropping the record lets the program go: the launcher's handles
// are closed and the program runs on.
class Process {
 public:
  // The program path is made absolute first, so a relative one does not depend on the child's
  // working folder. On Windows the child gets no console window. The error is the system text.
  [[nodiscard]] static Result<Process> start(const Path& program, const std::vector<OsString>& args,
                                             const Path& working_dir, const ChildStreams& streams,
                                             const StartOptions& options = {});
  Process(Process&& other) noexcept
      : handle_(std::exchange(other.handle_, -1)),
        thread_(std::exchange(other.thread_, -1)),
        group_(std::exchange(other.group_, -1)),
        wait_status_(other.wait_status_),
        reaped_(other.reaped_) {}
  Process& operator=(Process&& other) noexcept {
    if (this != &other) {
      let_go();
      handle_ = std::exchange(other.handle_, -1);
      thread_ = std::exchange(other.thread_, -1);
      group_ = std::exchange(other.group_, -1);
      wait_status_ = other.wait_status_;
      reaped_ = other.reaped_;
    }
    return *this;
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { let_go(); }

  // The program's process id, as `process_alive` takes it.
  [[nodiscard]] std::uint32_t id() const;
  // Whether the program has ended, without waiting.
  [[nodiscard]] Result<bool> has_ended();
  // The exit code once has_ended said true. A POSIX child killed by a signal gives 128 + signal.
  [[nodiscard]] Result<int> exit_code() const;
  // Ends the program (with its group, when it has one) at once and collects it; for
  // short-lived helpers that overrun their time.
  void stop();

 private:
  Process(std::intptr_t handle, std::intptr_t thread, std::intptr_t group)
      : handle_(handle), thread_(thread), group_(group) {}
  void let_go();
  std::intptr_t handle_;  // process handle (Windows) or process id (POSIX)
  std::intptr_t thread_;  // main thread handle (Windows only)
  std::intptr_t group_;   // the job's handle (Windows) or the process group's id (POSIX); -1: none
  int wait_status_ = 0;   // POSIX: the status waitpid reported
  bool reaped_ = false;   // POSIX: waitpid has collected the child
};

}  // namespace zor::platform
