#include "update/http_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <limits>

#include "core/build_constants.hpp"
#include "update/curl_api.hpp"

namespace zor {
namespace {

struct Sink {
  const CurlApi* api = nullptr;
  CURL* curl = nullptr;
  std::string body;
  std::uint64_t limit = 0;
  std::uint64_t total = 0;
  DownloadProgress* progress = nullptr;
  bool too_big = false;
  bool out_of_memory = false;
};

// The body reader hands over at most limit + 1 bytes in all, so an oversized body always ends
// in the size check below rather than in a limit failure of the client.
int on_progress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const StopToken*>(stop)->stop_requested() ? 1 : 0;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const std::size_t n = size * count;
  const std::uint64_t cap =
      sink.limit == std::numeric_limits<std::uint64_t>::max() ? sink.limit : sink.limit + 1;
  const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(n, cap - sink.total));
  // No exception may cross libcurl's C frames.
  try {
    if (sink.total == 0) {
      // Growing a 15 MB body chunk by chunk costs more than the transfer itself; take the room
      // the server declares at once, but never more than the reader will accept.
      curl_off_t declared = -1;
      if (sink.api->easy_getinfo(sink.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
          declared > 0)
        sink.body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(declared), cap)));
    }
    sink.body.append(data, take);
  } catch (const std::exception&) {
    sink.out_of_memory = true;
    return 0;
  }
  sink.total += take;
  if (sink.progress) sink.progress->store(sink.total);
  if (sink.total > sink.limit) {
    sink.too_big = true;
    return 0;  // anything but n stops the transfer
  }
  return n;
}

}  // namespace

struct Agent::Impl {
  std::shared_ptr<const CurlApi> api;  // first: let go after the handle below
  std::string unavailable;  // why there is no client, when there is none
  CURL* curl = nullptr;
  StopToken stop;
  std::string base;
  char error[CURL_ERROR_SIZE] = {};
  std::string agent_text = user_agent();
  std::string roots;

  ~Impl() {
    if (curl) api->easy_cleanup(curl);
  }
};

Agent::Agent(const AgentOptions& options) : impl_(std::make_unique<Impl>()) {
  const auto api = options.curl ? Result<std::shared_ptr<const CurlApi>>(options.curl) : curl_api();
  if (!api) {
    impl_->unavailable = api.error();
    return;
  }
  impl_->api = *api;
  const CurlApi& curl = **api;
  CURL* c = impl_->curl = curl.easy_init();
  if (c == nullptr) {
    impl_->unavailable = curl.easy_strerror(CURLE_OUT_OF_MEMORY);
    return;
  }
  curl.easy_setopt(c, CURLOPT_USERAGENT, impl_->agent_text.c_str());
  curl.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  curl.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  curl.easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // The update server speaks HTTP(S); no address or redirect may lead the client elsewhere.
  curl.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Schannel, the Windows build's TLS, fails the handshake when it cannot reach the servers that
  // say whether a certificate was revoked (company networks, antivirus that scans TLS), and such
  // a player would never see an update. Every release is checked against its signed manifest
  // anyway, so an answer that cannot be had is let go; a certificate reported revoked is still
  // refused. The other TLS libraries ignore the option.
  curl.easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  curl.easy_setopt(c, CURLOPT_PROXY_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  curl.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name lookups
  curl.easy_setopt(c, CURLOPT_BUFFERSIZE, 65536L);
  curl.easy_setopt(c, CURLOPT_ERRORBUFFER, impl_->error);
  curl.easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  // libcurl calls this at least once a second, also while a server sends nothing.
  impl_->stop = options.stop;
  impl_->base = options.base;
  curl.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl.easy_setopt(c, CURLOPT_XFERINFODATA, &impl_->stop);
  if (!options.extra_roots.empty()) {
    impl_->roots = platform::display(options.extra_roots);
    curl.easy_setopt(c, CURLOPT_CAINFO, impl_->roots.c_str());
  }
}

Agent::Agent(Agent&&) noexcept = default;
Agent& Agent::operator=(Agent&&) noexcept = default;
Agent::~Agent() = default;

Agent make_agent(const AgentOptions& options) { return Agent(options); }

Agent make_agent(StopToken stop, std::string base) {
  AgentOptions options;
  options.stop = std::move(stop);
  options.base = std::move(base);
  return Agent(options);
}

std::string user_agent() { return fmt::format("ZORAscendra/{} ({})", LAUNCHER_VERSION, PLATFORM_NAME); }

std::string update_base(const std::optional<platform::OsString>& configured) {
  std::string base(UPDATE_BASE);
  if (const auto& value = configured) {
    // Valid Unicode survives the round trip through UTF-8 unchanged.
    std::string text = platform::display_os(*value);
    if (platform::os_from_utf8(text) == *value) base = std::move(text);
  }
  if (!base.ends_with('/')) base += '/';
  return base;
}

std::expected<std::string, FetchFailure> fetch_with_status(Agent& agent, std::string_view relative_path,
                                                           std::uint64_t limit, DownloadProgress* progress) {
  const auto failure = [&](std::string_view text, long status = 0) {
    return std::unexpected(FetchFailure{fmt::format("{}: {}", relative_path, text), status});
  };
  Agent::Impl& impl = *agent.impl_;
  if (!impl.curl) return failure(impl.unavailable);
  const CurlApi& curl = *impl.api;
  const std::string address = impl.base + std::string(relative_path);

  // libcurl takes the proxy for plain http from "http_proxy" only; the upper-case name counts too.
  std::string http_proxy;
  if (address.starts_with("http://")) {
    if (const auto upper = platform::upper_case_http_proxy()) http_proxy = platform::display_os(*upper);
  }
  curl.easy_setopt(impl.curl, CURLOPT_PROXY, http_proxy.empty() ? nullptr : http_proxy.c_str());

  Sink sink;
  sink.api = impl.api.get();
  sink.curl = impl.curl;
  sink.limit = limit;
  sink.progress = progress;
  impl.error[0] = '\0';
  curl.easy_setopt(impl.curl, CURLOPT_URL, address.c_str());
  curl.easy_setopt(impl.curl, CURLOPT_WRITEDATA, &sink);
  const CURLcode rc = curl.easy_perform(impl.curl);
  curl.easy_setopt(impl.curl, CURLOPT_WRITEDATA, nullptr);

  if (sink.too_big) return failure("bigger than expected");
  if (sink.out_of_memory) return failure(curl.easy_strerror(CURLE_OUT_OF_MEMORY));
  if (rc != CURLE_OK) {
    long status = 0;
    if (rc == CURLE_HTTP_RETURNED_ERROR) curl.easy_getinfo(impl.curl, CURLINFO_RESPONSE_CODE, &status);
    return failure(impl.error[0] ? impl.error : curl.easy_strerror(rc), status);
  }
  return std::move(sink.body);
}

Result<std::string> fetch(Agent& agent, std::string_view relative_path, std::uint64_t limit,
                          DownloadProgress* progress) {
  auto body = fetch_with_status(agent, relative_path, limit, progress);
  if (!body) return fail(std::move(body.error().text));
  return std::move(*body);
}

}  // namespace zor
