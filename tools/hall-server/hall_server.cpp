/*
 * Listens on the loopback address and starts a session for each connection it accepts, while
 * holding what the sessions share: options, accounts, the names online and the names already
 * offered the update. listen builds the server inside a shared_ptr because accept keeps it alive
 * through shared_from_this. Each accept queues the next one until stop closes the acceptor.
 */
#include "hall_server.hpp"

#include <asio/ip/address_v4.hpp>
#include <fmt/format.h>

#include "hall_session.hpp"

namespace zor::hall {

HallServer::HallServer(asio::io_context& io, HallOptions options, AccountStore accounts, EventSink events)
    : acceptor_(io), options_(std::move(options)), accounts_(std::move(accounts)), events_(std::move(events)) {}

Result<std::shared_ptr<HallServer>> HallServer::listen(asio::io_context& io, HallOptions options,
                                                       AccountStore accounts, EventSink events) {
  std::shared_ptr<HallServer> server(
      new HallServer(io, std::move(options), std::move(accounts), std::move(events)));
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), server->options_.port);
  auto& acceptor = server->acceptor_;
  std::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  // Read back from the socket, because with port 0 the system picks the number.
  if (!ec) server->port_ = acceptor.local_endpoint(ec).port();
  if (ec) return fail(fmt::format("127.0.0.1:{}: {}", server->options_.port, ec.message()));
  server->accept();
  return server;
}

void HallServer::accept() {
  acceptor_.async_accept([self = shared_from_this()](std::error_code ec, asio::ip::tcp::socket socket) {
    // After stop the pending accept still completes; returning here ends the chain and releases
    // the handler's hold on the server.
    if (!self->acceptor_.is_open()) return;
    if (!ec) start_session(self, std::move(socket));
    self->accept();
  });
}

void HallServer::stop() {
  std::error_code ec;
  acceptor_.close(ec);
}

void HallServer::event(std::string_view text) const {
  if (events_) events_(text);
}

void HallServer::leave(const std::string& name) {
  // Erasing by iterator removes one entry: a player logged in twice stays online until the second
  // session leaves too.
  if (const auto it = online_.find(name); it != online_.end()) online_.erase(it);
}

// insert reports whether the key was new, so "Alice" and then "ALICE" gives true, then false.
bool HallServer::take_update_offer(std::string_view name) { return offered_.insert(name_key(name)).second; }

}  // namespace zor::hall
