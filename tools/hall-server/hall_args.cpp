/*
 * Walks the arguments once from left to right, starting from the defaults; the first error ends
 * the walk, and a repeated option replaces the earlier value.
 */
#include "hall_args.hpp"

#include <fmt/format.h>

#include <charconv>

namespace zor::hall {

Result<HallArgs> parse_hall_args(const std::vector<std::string>& args, const std::optional<platform::Path>& default_news) {
  HallArgs out;
  out.options.news_file = default_news;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after help, so a bad argument behind it is still an error.
      out.help = true;
    } else if (arg == "--offer-update") {
      out.options.offer_update = true;
    } else if (arg == "--port" || arg == "--accounts" || arg == "--news") {
      if (!has_value) return fail(fmt::format("{} needs a value", arg));
      // The next argument is taken whatever it looks like: "--news --port" names a file called
      // "--port".
      const std::string& value = args[++i];
      if (arg == "--port") {
        unsigned port = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
        // The whole value must be a number: "80x" stops at the x, "-1" and an empty value do not
        // parse, and 70000 is over the limit.
        if (ec != std::errc() || end != value.data() + value.size() || port > 65535) {
          return fail(fmt::format("--port: {} is not a port number", value));
        }
        out.options.port = static_cast<unsigned short>(port);
      } else if (arg == "--accounts") {
        out.accounts_file = platform::path_from_utf8(value);
      } else {
        out.options.news_file = platform::path_from_utf8(value);
      }
    } else {
      return fail(fmt::format("unknown argument {}", arg));
    }
  }
  return out;
}

}  // namespace zor::hall
