#pragma once
// A channel that carries exactly one message from a worker thread to the interface thread.
// The receiver only ever looks without waiting, so the interface never blocks on a worker.
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zor {

namespace detail {
template <typename T>
struct OneShotState {
  std::mutex mutex;
  std::optional<T> value;
  bool receiver_gone = false;
};
}  // namespace detail

template <typename T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}

  // False when the receiving side has gone; the message is then dropped.
  bool send(T value) {
    if (!state_) return false;
    const auto state = std::exchange(state_, nullptr);
    std::lock_guard lock(state->mutex);
    if (state->receiver_gone) return false;
    state->value = std::move(value);
    return true;
  }

 private:
  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <typename T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // The message once it has been sent, exactly once; empty before that, and forever when the
  // sender ended without sending.
  std::optional<T> try_receive() {
    if (!state_) return std::nullopt;
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->value, std::nullopt);
  }

 private:
  void release() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    state_->value.reset();
  }

  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace zor
