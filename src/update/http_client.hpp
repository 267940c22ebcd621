#pragma once
// The update server's HTTP client: every byte the updater downloads comes through fetch().
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/task.hpp"
#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace zor {

struct CurlApi;

// Running total of body bytes received, stored by a worker after every chunk and read by the
// interface thread for the progress line.
using DownloadProgress = std::atomic<std::uint64_t>;

// "ZORAscendra/{version} ({platform})".
std::string user_agent();
// The configured base (ZOR_UPDATE_BASE) when it is valid Unicode (even empty), else the built-in
// base; always ending in "/".
std::string update_base(const std::optional<platform::OsString>& configured);

struct AgentOptions {
  std::chrono::milliseconds timeout{std::chrono::seconds(600)};        // whole request
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
  // Extra root authorities beside the system's (tests trust their own local server this way).
  platform::Path extra_roots;
  // Set by the owner of the worker: a transfer under way ends within about a second.
  StopToken stop;
  // The update server's base address, ending in "/": the one the launcher started with.
  std::string base;
  // The client library's functions (update/curl_api.hpp); libcurl's own when empty. A test hands
  // in its own to see what the client asks of libcurl.
  std::shared_ptr<const CurlApi> curl;
};

// A failed fetch: the error text, and the status of the server's answer when it was 400 or
// above (0 for every other failure), so that a caller need not read the status out of the text.
struct FetchFailure {
  std::string text;
  long http_status = 0;
};

// One client per worker run; it keeps connections alive between fetches. Not shared between
// threads.
class Agent {
 public:
  explicit Agent(const AgentOptions& options);
  Agent(Agent&&) noexcept;
  Agent& operator=(Agent&&) noexcept;
  ~Agent();

  struct Impl;

 private:
  friend std::expected<std::string, FetchFailure> fetch_with_status(Agent&, std::string_view, std::uint64_t,
                                                                    DownloadProgress*);
  std::unique_ptr<Impl> impl_;
};

Agent make_agent(const AgentOptions& options);
// A worker's client with the usual limits: it gives up when asked to stop.
Agent make_agent(StopToken stop, std::string base);

// The body of base + relative_path, at most `limit` bytes. Errors begin with the relative path:
// "{path}: bigger than expected" for an oversized body, "{path}: {client's text}" otherwise.
[[nodiscard]] std::expected<std::string, FetchFailure> fetch_with_status(Agent& agent, std::string_view relative_path,
                                                           std::uint64_t limit, DownloadProgress* progress = nullptr);
// The same with the error text alone.
[[nodiscard]] Result<std::string> fetch(Agent& agent, std::string_view relative_path, std::uint64_t limit,
                          DownloadProgress* progress = nullptr);

}  // namespace zor
