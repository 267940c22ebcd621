#pragma once
// Helper programs that tests run beside themselves: started, waited for, and the ids of ones
// that run or have ended, for what tells live processes from gone ones.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace zor::test {

// A started helper with its output in a log of its own. Dropping it lets the program run on.
class Child {
 public:
  // Fails the test (and holds no process) when the program does not start.
  Child(const platform::Path& program, const std::vector<platform::OsString>& args,
        const platform::StartOptions& options = {});
  std::uint32_t id() const { return process_ ? process_->id() : 0; }
  // Waits for the end (a hang fails the test after some minutes); the exit code, none on a hang.
  std::optional<int> wait();
  // Ends it at once, when it still runs.
  void stop();

 private:
  TempDir dir_{"child"};
  std::optional<platform::ChildLog> log_;
  Result<platform::Process> process_ = fail("not started");
};

// Waits until the file exists; false when it did not appear within some minutes.
bool wait_for_file(const platform::Path& path);

// zor_argdump, running until the file `release` exists: a process that is alive.
Child waiting_helper(const platform::Path& release);
// The id of a process that has ended and been collected (a zor_argdump run to its end).
std::uint32_t ended_process_id();

}  // namespace zor::test
