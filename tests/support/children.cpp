/*
 * Runs helper programs for tests, each in a temporary folder that also holds its output log. The
 * constructor makes the log, joins the streams to it and starts the process; a failure on the way
 * fails the test and leaves no process, which the other methods accept. Waiting polls against one
 * shared time limit.
 */
#include "support/children.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zor::test {

namespace {

// Not a time the tests measure: only how long a helper may hang before the test gives up on it.
constexpr auto HANG = std::chrono::minutes(5);

}  // namespace

Child::Child(const platform::Path& program, const std::vector<platform::OsString>& args,
             const platform::StartOptions& options) {
  const platform::Path log_path = dir_.path() / "output.log";
  auto log = platform::ChildLog::create(log_path);
  if (!log) {
    ADD_FAILURE() << log.error();
    return;
  }
  log_.emplace(std::move(*log));
  auto streams = platform::ChildStreams::into(*log_);
  if (!streams) {
    ADD_FAILURE() << streams.error();
    return;
  }
  process_ = platform::Process::start(program, args, dir_.path(), *streams, options);
  if (!process_) ADD_FAILURE() << platform::display(program) << ": " << process_.error();
}

std::optional<int> Child::wait() {
  if (!process_) return std::nullopt;
  const auto give_up = std::chrono::steady_clock::now() + HANG;
  // A failed query counts as ended, so the loop stops and the exit code decides what is returned.
  while (!process_->has_ended().value_or(true)) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "a helper did not end: " << read(dir_ / "output.log");
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto code = process_->exit_code();
  // No code is returned here without failing the test, so callers must check the result.
  if (!code) return std::nullopt;
  if (*code != 0) ADD_FAILURE() << "a helper ended with " << *code << ": " << read(dir_ / "output.log");
  return *code;
}

void Child::stop() {
  if (process_) process_->stop();
}

bool wait_for_file(const platform::Path& path) {
  const auto give_up = std::chrono::steady_clock::now() + HANG;
  std::error_code ec;
  while (!std::filesystem::exists(path, ec)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

Child waiting_helper(const platform::Path& release) {
  platform::StartOptions options;
  options.env = {{"ZOR_ARGDUMP_OUT", (release.parent_path() / "args.txt").native()},
                 {"ZOR_ARGDUMP_WAIT_FOR", release.native()}};
  // Child holds a TempDir, which can't be copied or moved, so it must be built right in the return
  // statement.
  return Child(sibling_program("zor_argdump"), {}, options);
}

std::uint32_t ended_process_id() {
  TempDir out("ended");
  platform::StartOptions options;
  options.env = {{"ZOR_ARGDUMP_OUT", (out / "args.txt").native()}};
  Child child(sibling_program("zor_argdump"), {}, options);
  // The id stays readable after the end because the Child keeps its process object; it would be 0
  // had the start failed.
  EXPECT_EQ(child.wait(), 0);
  return child.id();
}

}  // namespace zor::test
