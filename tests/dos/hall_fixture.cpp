/*
 * Runs a Hall server on a background thread and records its events, and gives tests a TCP client
 * to talk to it. The server's event callback and the test thread share the event list under a
 * mutex, with a condition variable to wake waiters. The client has no thread: its io_context runs
 * only inside its read calls. What it receives collects in one string, and an offset marks how
 * much of it earlier calls have used up.
 */
#include "hall_fixture.hpp"

#include <asio/connect.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/write.hpp>
#include <gtest/gtest.h>

#include "hall_protocol.hpp"

namespace zor::test {

RunningHall::RunningHall(hall::HallOptions options, hall::AccountStore accounts) {
  options.port = 0;
  // Once the thread runs, this callback is called from there, hence the lock. It captures this, so
  // the object must outlive the server.
  auto server = hall::HallServer::listen(io_, std::move(options), std::move(accounts), [this](std::string_view text) {
    {
      std::lock_guard lock(mutex_);
      events_.emplace_back(text);
    }
    changed_.notify_all();
  });
  if (!server) {
    ADD_FAILURE() << server.error();
    return;
  }
  // The system picked the port, so it is read back here, before the thread starts. After a failed
  // listen the port stays 0 and no thread exists.
  server_ = *server;
  port_ = server_->port();
  thread_ = std::thread([this] { io_.run(); });
}

// The order matters: stop the loop, wait for the thread, then drop the server, so that no handler
// is running while it is released and the mutex and event list still exist. The joinable check
// covers a failed listen.
RunningHall::~RunningHall() {
  io_.stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

// The whole history is searched, so an event reported before the call counts at once.
bool RunningHall::wait_event(std::string_view text, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    for (const auto& e : events_) {
      if (e == text) return true;
    }
    return false;
  });
}

std::vector<std::string> RunningHall::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

HallClient::HallClient(unsigned short port) : socket_(io_) {
  std::error_code ec;
  socket_.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  EXPECT_FALSE(ec) << ec.message();
}

bool HallClient::read_more(std::chrono::milliseconds limit) {
  if (ended_) return false;
  std::array<char, 512> buf{};
  bool done = false;
  std::size_t got = 0;
  std::error_code result;
  socket_.async_read_some(asio::buffer(buf), [&](std::error_code ec, std::size_t n) {
    done = true;
    result = ec;
    got = n;
  });
  // An io_context that has run out of work stays stopped, and without restart the next run_for
  // would return at once.
  io_.restart();
  io_.run_for(limit);
  if (!done) {  // the handler must run before buf goes away
    socket_.cancel();
    io_.restart();
    io_.run();
  }
  // A time-out leaves ended_ false, so later calls may read again; the end of the stream or
  // another error sets it for good.
  if (result == asio::error::operation_aborted) return false;
  if (result || got == 0) {
    ended_ = true;
    return false;
  }
  seen_.append(buf.data(), got);
  return true;
}

// With "abcXYdef" received, expecting "XY" returns "abcXY" and moves consumed_ to 5, leaving "def"
// for the next call. Searching the collected text also finds a needle split over two reads.
std::string HallClient::expect(std::string_view needle, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto at = seen_.find(needle, consumed_);
    if (at != std::string::npos) {
      std::string part = seen_.substr(consumed_, at + needle.size() - consumed_);
      consumed_ = at + needle.size();
      return part;
    }
    // The remaining time is worked out anew each round, so a trickle of small reads cannot stretch
    // the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !read_more(left)) {
      ADD_FAILURE() << "never received \"" << needle << "\"; after the last match came: \""
                    << seen_.substr(consumed_) << "\"";
      return {};
    }
  }
}

void HallClient::send(std::string_view bytes) {
  std::error_code ec;
  asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), ec);
  EXPECT_FALSE(ec) << ec.message();
}

std::string HallClient::read_challenge() {
  expect(hall::CHALLENGE);
  const auto end = std::chrono::steady_clock::now() + 5s;
  // Part or all of the challenge may have arrived together with its marker, so reading goes on
  // only while characters are missing. One second of silence ends the wait.
  while (seen_.size() < consumed_ + hall::CHALLENGE_LEN && std::chrono::steady_clock::now() < end) {
    if (!read_more(1s)) break;
  }
  EXPECT_GE(seen_.size(), consumed_ + hall::CHALLENGE_LEN) << "the challenge was cut short";
  std::string challenge = seen_.substr(consumed_, hall::CHALLENGE_LEN);
  consumed_ += challenge.size();
  return challenge;
}

void HallClient::answer_challenge(const hall::LoginKey& key) {
  auto answer = hall::challenge_answer(key, read_challenge());
  ASSERT_TRUE(answer) << answer.error();
  send(*answer + "\r");
}

bool HallClient::closed_within(std::chrono::milliseconds limit) {
  // The result of read_more is ignored because false can also mean a time-out; ended_ decides.
  // Data that arrives meanwhile is kept in seen_.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!ended_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    read_more(left);
  }
  return true;
}

void HallClient::hang_up() {
  std::error_code ec;
  socket_.close(ec);
}

// Binding to port 0 makes the system choose a free port. The acceptor never listens and gives the
// port up on return, so a connection there is refused unless something else takes it.
unsigned short closed_port() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io);
  std::error_code ec;
  acceptor.open(asio::ip::tcp::v4(), ec);
  if (!ec) acceptor.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0), ec);
  const unsigned short port = ec ? 0 : acceptor.local_endpoint(ec).port();
  EXPECT_FALSE(ec) << ec.message();
  return port;
}

hall::AccountStore store_with(std::string_view name, std::string_view password) {
  hall::AccountStore store;
  auto key = hall::derive_login_key(name, password);
  EXPECT_TRUE(key) << key.error();
  EXPECT_TRUE(store.create(hall::Account{std::string(name), key.value_or(hall::LoginKey{})}));
  return store;
}

}  // namespace zor::test
