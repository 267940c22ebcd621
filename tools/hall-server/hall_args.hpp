#pragma once
// The development server's command line.
#include <optional>
#include <string>
#include <vector>

#include "hall_server.hpp"

namespace zor::hall {

struct HallArgs {
  HallOptions options;
  std::optional<platform::Path> accounts_file;
  bool help = false;
};

inline constexpr std::string_view HALL_USAGE =
    "Usage: zor-hall-server [--port N] [--accounts FILE] [--news FILE] [--offer-update]\n"
    "  --port N        listen on 127.0.0.1:N (default 5000; 0 picks a free port)\n"
    "  --accounts FILE keep accounts in FILE (default: in memory only)\n"
    "  --news FILE     the text shown by N, News of the Realm\n"
    "  --offer-update  after each account's first login, offer a new ZOR.COM; Y restarts the client\n";

// default_news: the news file used when --news is not given (may be empty).
Result<HallArgs> parse_hall_args(const std::vector<std::string>& args, const std::optional<platform::Path>& default_news);

}  // namespace zor::hall
