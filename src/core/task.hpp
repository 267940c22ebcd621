#pragma once
// Background work with an owner: one job on its own thread, which hands exactly one result to the
// interface thread, can be asked to stop, and is waited for when its owner goes. The job's body
// watches the stop token (the HTTP client aborts a transfer when it is set).
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <version>
#if defined(__cpp_lib_jthread)
#include <stop_token>
#endif

#include "core/channel.hpp"
#include "platform/memory.hpp"

namespace zor {

#if defined(__cpp_lib_jthread)
using StopToken = std::stop_token;
using JoiningThread = std::jthread;
#else
// libc++ 16 (the fuzz build's library) has no jthread yet: the same two pieces, as far as the
// tasks use them.
class StopToken {
 public:
  StopToken() = default;
  explicit StopToken(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  bool stop_requested() const { return flag_ && flag_->load(); }

 private:
  std::shared_ptr<const std::atomic<bool>> flag_;
};

class JoiningThread {
 public:
  JoiningThread() = default;
  template <typename Body>
  explicit JoiningThread(Body body)
      : stop_(std::make_shared<std::atomic<bool>>(false)), thread_(std::move(body), StopToken(stop_)) {}
  JoiningThread(JoiningThread&&) noexcept = default;
  JoiningThread& operator=(JoiningThread&& other) noexcept {
    finish();
    stop_ = std::move(other.stop_);
    thread_ = std::move(other.thread_);
    return *this;
  }
  ~JoiningThread() { finish(); }
  bool joinable() const { return thread_.joinable(); }
  void request_stop() {
    if (stop_) stop_->store(true);
  }
  void join() { thread_.join(); }

 private:
  void finish() {
    if (!thread_.joinable()) return;
    request_stop();
    thread_.join();
  }
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread thread_;
};
#endif

template <typename T>
class Task {
 public:
  // A result that another party delivers (tests hand in the receiving end of a channel).
  Task(Receiver<T> receiver) : receiver_(std::move(receiver)) {}  // NOLINT(google-explicit-constructor)

  // Runs body(StopToken) -> T on a new thread.
  template <typename Body>
  static Task run(Body body) {
    auto [sender, receiver] = make_channel<T>();
    Task task(std::move(receiver));
    task.thread_ = JoiningThread([body = std::move(body), sender = std::move(sender)](StopToken stop) mutable {
      sender.send(body(stop));
    });
    return task;
  }

  Task(Task&&) noexcept = default;
  Task& operator=(Task&&) noexcept = default;  // the job held before is stopped and waited for
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  // Stops the job and waits for it. Then what its thread freed goes back to the system, not when
  // the idle launcher ends: the arena of a thread that has ended can be trimmed whole, one still
  // running only in part. Every owner drops its task once the result has arrived.
  ~Task() {
    if (!thread_.joinable()) return;
    stop();
    platform::release_free_memory();
  }

  // The result once it has arrived, exactly once; never blocks.
  std::optional<T> try_receive() { return receiver_.try_receive(); }

  // Asks the job to stop and waits for it to end; its result, if any, is dropped.
  void stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
  }

 private:
  Receiver<T> receiver_;
  JoiningThread thread_;  // declared last: joined before the receiver goes
};

}  // namespace zor
