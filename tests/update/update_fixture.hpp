#pragma once
// What the update tests share: the development key's signer, a local update server with clients
// pointed at it, and signed manifests on it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "http_server.hpp"
#include "signer.hpp"
#include "support/temp_dir.hpp"
#include "update/http_client.hpp"
#include "update/manifest.hpp"

namespace zor::test {

// The error text of a result, or "" when it holds a value.
template <typename T>
std::string error_of(const Result<T>& result) {
  return result ? std::string() : result.error();
}

// The development key pair (keys/development-release-key.pem), loaded once.
const publish::ReleaseSigner& dev_signer();
std::string sign(std::string_view bytes);

// A manifest entry describing `bytes` under `name`.
ManifestEntry entry_for(std::string name, std::string_view bytes, std::string platform = "");

// A client of the update server at `base`, with the given limits.
Agent agent_at(const std::string& base, AgentOptions options = {});

// The machine's proxy settings must not reach the local test server.
struct NoProxies {
  ScopedEnv vars[8] = {{"http_proxy", std::nullopt},  {"HTTP_PROXY", std::nullopt},
                       {"https_proxy", std::nullopt}, {"HTTPS_PROXY", std::nullopt},
                       {"all_proxy", std::nullopt},   {"ALL_PROXY", std::nullopt},
                       {"no_proxy", std::nullopt},    {"NO_PROXY", std::nullopt}};
};

struct UpdateServerTest : ::testing::Test {
  NoProxies no_proxies;
  HttpServer server;
  TempDir dir;

  Agent client(AgentOptions options = {}) const { return agent_at(server.base(), std::move(options)); }

  // The text and its signature beside it, as the publishing side lays them out.
  void put_signed(const std::string& path, const std::string& text) {
    server.put_file(path, text);
    server.put_file(signature_path(path), sign(text));
  }
  void put_manifest(std::string_view path, std::string_view magic, const Manifest& m) {
    put_signed(std::string(path), format_manifest(m, magic));
  }
  // Paths the client asked for, in order.
  std::vector<std::string> requested() const;
};

}  // namespace zor::test
