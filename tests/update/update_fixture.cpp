/*
 * Builds the shared pieces of the update tests around one signer, so whatever sign() produces
 * comes from the same development key.
 */
#include "update_fixture.hpp"

#include "support/test_paths.hpp"
#include "update/sha256.hpp"

namespace zor::test {

Agent agent_at(const std::string& base, AgentOptions options) {
  options.base = base;
  return make_agent(options);
}

// The static is initialised on the first call, and the returned reference stays valid until the
// program ends.
const publish::ReleaseSigner& dev_signer() {
  static const publish::ReleaseSigner signer = [] {
    auto loaded = publish::ReleaseSigner::load(platform::path_from_utf8(DEVELOPMENT_KEY_PEM));
    if (!loaded) {
      ADD_FAILURE() << loaded.error();
      // Without a key there is no signer to return a reference to, so the run stops here.
      std::abort();
    }
    return std::move(*loaded);
  }();
  return signer;
}

std::string sign(std::string_view bytes) {
  auto signature = dev_signer().sign(bytes);
  // A failed signing marks the test as failed but lets it go on with an empty signature.
  EXPECT_TRUE(signature) << signature.error();
  return signature.value_or("");
}

ManifestEntry entry_for(std::string name, std::string_view bytes, std::string platform) {
  return ManifestEntry{std::move(platform), std::move(name), sha256_hex(bytes), bytes.size()};
}

std::vector<std::string> UpdateServerTest::requested() const {
  std::vector<std::string> paths;
  for (const SeenRequest& r : server.requests()) paths.push_back(r.path);
  return paths;
}

}  // namespace zor::test
