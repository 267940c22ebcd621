#pragma once
// Background work with an owner: one job on its own thread, which hands exactly one result to the
// interface thread, can be asked to stop, and is waited for when its owner goes. The job's body
// watches the stop token (the HTTP client aborts a transfer when it is set).
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

#include "core/channel.hpp"

namespace zor {

template <typename T>
class Task {
 public:
  // A result that another party delivers (tests hand in the receiving end of a channel).
  Task(Receiver<T> receiver) : receiver_(std::move(receiver)) {}  // NOLINT(google-explicit-constructor)

  // Runs body(stop_token) -> T on a new thread.
  template <typename Body>
  static Task run(Body body) {
    auto [sender, receiver] = make_channel<T>();
    Task task(std::move(receiver));
    task.thread_ = std::jthread([body = std::move(body), sender = std::move(sender)](std::stop_token stop) mutable {
      sender.send(body(stop));
    });
    return task;
  }

  Task(Task&&) noexcept = default;
  Task& operator=(Task&&) noexcept = default;  // the job held before is stopped and waited for
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() = default;  // stops the job and waits for it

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
  std::jthread thread_;  // declared last: joined before the receiver goes
};

}  // namespace zor
