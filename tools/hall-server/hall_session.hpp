#pragma once
// One player's connection to the development Hall.
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zor::hall {

class HallServer;

struct Key {
  unsigned char ch = 0;    // 0 for a key without a character
  unsigned char scan = 0;  // its scan code then
};

void start_session(std::shared_ptr<HallServer> server, asio::ip::tcp::socket socket);

}  // namespace zor::hall
