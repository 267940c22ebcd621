#pragma once
// The development Hall server: listens on 127.0.0.1, logs players in (or creates their account)
// and serves the Hall menu. For developers and tests; the real game server is elsewhere.
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "accounts.hpp"

namespace zor::hall {

struct HallOptions {
  unsigned short port = 5000;                 // 0: any free port
  std::optional<platform::Path> news_file;
  bool offer_update = false;                  // after each account's first login this run
  std::chrono::milliseconds idle_limit = std::chrono::minutes(10);
  // After ESC Q or ESC R the line stays open until the client hangs up, at most this long: the
  // emulated modem drops bytes it has not passed on when the far end closes first.
  std::chrono::milliseconds linger = std::chrono::seconds(10);
};

// One line per thing that happened ("login Alice", "leave Alice", ...), for the console and tests.
using EventSink = std::function<void(std::string_view)>;

class HallServer : public std::enable_shared_from_this<HallServer> {
 public:
  static Result<std::shared_ptr<HallServer>> listen(asio::io_context& io, HallOptions options,
                                                     AccountStore accounts, EventSink events);
  unsigned short port() const { return port_; }
  void stop();

  // For the sessions.
  const HallOptions& options() const { return options_; }
  AccountStore& accounts() { return accounts_; }
  void event(std::string_view text) const;
  void enter(const std::string& name) { online_.insert(name); }
  void leave(const std::string& name);
  std::vector<std::string> online() const { return {online_.begin(), online_.end()}; }
  // True the first time for each account: the update is offered once per run.
  bool take_update_offer(std::string_view name);

 private:
  HallServer(asio::io_context& io, HallOptions options, AccountStore accounts, EventSink events);
  void accept();

  asio::ip::tcp::acceptor acceptor_;
  HallOptions options_;
  AccountStore accounts_;
  EventSink events_;
  unsigned short port_ = 0;
  std::multiset<std::string> online_;
  std::set<std::string> offered_;
};

}  // namespace zor::hall
