// zor-hall-server: the development Hall on 127.0.0.1 (see README.md).
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <fmt/format.h>

#include <csignal>
#include <cstdio>

#include "hall_args.hpp"
#include "news_file.hpp"

// Reads the arguments, opens the account file if one is named, starts the server and runs the
// event loop until a signal arrives. The exit code is 2 for bad arguments, 1 when the accounts or
// the port can't be opened, and 0 otherwise.
int main(int argc, char** argv) {
  using namespace zor::hall;
  const std::optional<zor::platform::Path> default_news = zor::platform::path_from_utf8(DEFAULT_NEWS_FILE);
  auto args = parse_hall_args(std::vector<std::string>(argv + 1, argv + argc), default_news);
  if (!args) {
    fmt::print(stderr, "Error: {}\n{}", args.error(), HALL_USAGE);
    return 2;
  }
  if (args->help) {
    fmt::print("{}", HALL_USAGE);
    return 0;
  }
  AccountStore accounts;
  if (args->accounts_file) {
    auto opened = AccountStore::open(*args->accounts_file);
    if (!opened) {
      fmt::print(stderr, "Error: {}\n", opened.error());
      return 1;
    }
    accounts = std::move(*opened);
  }
  asio::io_context io;
  auto server = HallServer::listen(io, args->options, std::move(accounts), [](std::string_view text) {
    fmt::print("{}\n", text);
    // Flushed at each line so that a program reading the output through a pipe sees events as they
    // happen.
    std::fflush(stdout);
  });
  if (!server) {
    fmt::print(stderr, "Error: {}\n", server.error());
    return 1;
  }
  fmt::print("The development Hall listens on 127.0.0.1:{} (Ctrl+C stops it)\n", (*server)->port());
  std::fflush(stdout);
  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const std::error_code&, int) {
    (*server)->stop();
    // Closing the acceptor leaves open sessions running; stopping the loop makes run return
    // without waiting for them.
    io.stop();
  });
  io.run();
  return 0;
}
