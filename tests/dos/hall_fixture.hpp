#pragma once
// A development Hall on its own thread and a plain TCP client that plays ZOR.COM's part.
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hall_server.hpp"

namespace zor::test {

using namespace std::chrono_literals;

// How often the Hall's log of a session holds `event`.
inline long count(const std::vector<std::string>& events, std::string_view event) {
  return std::ranges::count(events, event);
}

// Listens on a free port of 127.0.0.1 for the life of the object.
class RunningHall {
 public:
  explicit RunningHall(hall::HallOptions options = {}, hall::AccountStore accounts = {});
  ~RunningHall();
  RunningHall(const RunningHall&) = delete;
  RunningHall& operator=(const RunningHall&) = delete;

  unsigned short port() const { return port_; }
  // Waits up to `limit` for the server to report this event.
  bool wait_event(std::string_view text, std::chrono::milliseconds limit = 10s);
  std::vector<std::string> events() const;

 private:
  asio::io_context io_;
  std::shared_ptr<hall::HallServer> server_;
  unsigned short port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

class HallClient {
 public:
  explicit HallClient(unsigned short port);
  // Reads until `needle` arrives (after what earlier calls consumed); fails the test after
  // `limit`. Returns everything read up to and including it.
  std::string expect(std::string_view needle, std::chrono::milliseconds limit = 5s);
  void send(std::string_view bytes);
  // The 32 characters that follow the next "ESC C".
  std::string read_challenge();
  // That challenge answered with the key.
  void answer_challenge(const hall::LoginKey& key);
  // True when the server closes the line within `limit`.
  bool closed_within(std::chrono::milliseconds limit);
  void hang_up();

 private:
  // One read of whatever arrives within `limit`; false on time-out, end or error.
  bool read_more(std::chrono::milliseconds limit);

  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::string seen_;
  std::size_t consumed_ = 0;
  bool ended_ = false;
};

// A port of 127.0.0.1 that nothing listens on (it was free a moment ago).
unsigned short closed_port();

// A store holding one account whose key comes from this password.
hall::AccountStore store_with(std::string_view name, std::string_view password);

}  // namespace zor::test
