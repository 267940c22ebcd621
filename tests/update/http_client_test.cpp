/*
 * Tests the download client: how the base address is chosen, and how fetch() treats limits,
 * failures, redirects, time limits, proxies and certificates. The FetchTest cases put replies on
 * the fixture's local server and fetch them through client(). The Fetch cases set up their own
 * servers and agents under NoProxies, so that proxy settings of the machine running them do not
 * decide the result. An error is expected to start with the requested path, followed by a reason.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <map>
#include <mutex>
#include <utility>

#include "core/build_constants.hpp"
#include "update/curl_api.hpp"
#include "update/http_client.hpp"
#include "update_fixture.hpp"

namespace zor {
namespace {

using test::HttpServer;
using test::Reply;

struct FetchTest : test::UpdateServerTest {};

// Shortens the connection limit for tests whose address may never answer, so that they fail within
// seconds.
AgentOptions quick_connect() {
  AgentOptions options;
  options.connect_timeout = std::chrono::seconds(2);
  return options;
}

TEST(UpdateBase, ComesFromTheSettingWithOneSlash) {
  struct Case {
    std::optional<std::string> env;
    std::string address;
  };
  const Case cases[] = {
      {"http://127.0.0.1:9/up", "http://127.0.0.1:9/up/launcher.txt"},
      {"http://127.0.0.1:9/up/", "http://127.0.0.1:9/up/launcher.txt"},
      {"", "/launcher.txt"},
      {std::nullopt, std::string(UPDATE_BASE) + "launcher.txt"},
  };
  for (const Case& c : cases) {
    // An unset variable stays std::nullopt here, which keeps it apart from one that is set; only
    // the unset one leads to the built-in UPDATE_BASE.
    const auto configured = c.env ? std::optional(platform::os_from_utf8(*c.env)) : std::nullopt;
    EXPECT_EQ(update_base(configured) + "launcher.txt", c.address) << c.env.value_or("<unset>");
  }
  EXPECT_EQ(UPDATE_BASE, fmt::format("https://{}/download/", SITE)) << "the site's download folder";
}

TEST(UpdateBase, ASettingThatIsNotUnicodeIsIgnored) {
#ifdef _WIN32
  const platform::OsString bad = L"http://bad\xD800/";  // an unpaired surrogate
#else
  // The byte 0xFF occurs nowhere in valid UTF-8.
  const platform::OsString bad = "http://bad\xff/";
#endif
  EXPECT_EQ(update_base(bad), std::string(UPDATE_BASE));
}

TEST_F(FetchTest, BodyUpToTheLimitArrivesWholeWithProgress) {
  struct Case {
    std::size_t size;
    std::uint64_t limit;
    bool accepted;
  };
  // Sizes around the 64 KiB chunk so the limit check meets a chunk boundary and a partial one.
  const Case cases[] = {{0, 0, true},          {1, 0, false},          {100, 100, true},
                        {101, 100, false},     {65536, 65536, true},   {65537, 65536, false},
                        {200000, 200000, true}, {200000, 199999, false}, {300000, 1000, false}};
  for (const Case& c : cases) {
    std::string body(c.size, '\0');
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern so that a chunk delivered
    // twice or out of order shows. At i = 65536 the byte is 5 (65536 / 251 is 261, modulo 256),
    // while at 0 it is 0.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 251);
    server.put_file("f.bin", body);
    Agent agent = client();
    DownloadProgress progress{0};
    const auto got = fetch(agent, "f.bin", c.limit, &progress);
    if (c.accepted) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, body);
      EXPECT_EQ(progress.load(), c.size);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), "f.bin: bigger than expected");
      // With 300000 bytes and a limit of 1000 the progress ends at 1001: one byte too many is
      // enough to know, and the rest is not read.
      EXPECT_EQ(progress.load(), c.limit + 1) << "the reader stops one byte past the limit";
    }
  }
}

TEST_F(FetchTest, BodyWithoutDeclaredLengthIsStillLimited) {
  // With no declared length the end of the connection ends the body, so the limit can only be
  // applied to the bytes as they arrive.
  server.put("open.bin", Reply::with_body(std::string(70000, 'x')).ended_by_close());
  Agent agent = client();
  EXPECT_EQ(fetch(agent, "open.bin", 70000).value_or(""), std::string(70000, 'x'));
  EXPECT_EQ(test::error_of(fetch(agent, "open.bin", 69999)), "open.bin: bigger than expected");
}

TEST_F(FetchTest, FailuresNameThePathAndTheStatus) {
  server.put("gone.txt", Reply::with_status(404, "no"));
  server.put("broken.txt", Reply::with_status(500, "oops"));
  server.put("short.bin", Reply::with_body("12345").declaring(9));
  // The redirect leads to the 404 reply, so the expected status is 404 and not that of the
  // redirect itself.
  server.put("moved.txt", Reply::redirect("/gone.txt"));
  Agent agent = client();
  // The status of the last answer, and only of an answer: a broken transfer has none.
  for (const auto& [path, status] : {std::pair{"gone.txt", 404L}, {"broken.txt", 500L}, {"moved.txt", 404L},
                                     {"short.bin", 0L}}) {
    const auto got = fetch_with_status(agent, path, 100);
    ASSERT_FALSE(got) << path;
    EXPECT_EQ(got.error().http_status, status) << path;
    // Both functions must word a failure the same way, so the path is fetched a second time and
    // the texts compared.
    EXPECT_EQ(got.error().text, test::error_of(fetch(agent, path, 100))) << path;
  }
  const auto gone = fetch(agent, "gone.txt", 100);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().starts_with("gone.txt: ")) << gone.error();
  EXPECT_NE(gone.error().find("404"), std::string::npos) << gone.error();
  const auto broken = fetch(agent, "broken.txt", 100);
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("broken.txt: ")) << broken.error();
  EXPECT_NE(broken.error().find("500"), std::string::npos) << broken.error();
  // The connection ends before the declared length: a read failure, not a short body.
  const auto short_body = fetch(agent, "short.bin", 100);
  ASSERT_FALSE(short_body);
  EXPECT_TRUE(short_body.error().starts_with("short.bin: ")) << short_body.error();
  // Something must follow the prefix; the wording of the reason is left open.
  EXPECT_GT(short_body.error().size(), std::string("short.bin: ").size());
}

TEST_F(FetchTest, ExtraBytesPastTheDeclaredLengthAreNotPartOfTheBody) {
  server.put("long.bin", Reply::with_body("12345678").declaring(4));
  Agent agent = client();
  // The limit equals the declared 4 bytes, so the 4 surplus bytes must not count against it
  // either.
  EXPECT_EQ(fetch(agent, "long.bin", 4).value_or("<error>"), "1234");
}

TEST_F(FetchTest, RedirectsAreFollowed) {
  server.put("old/launcher.txt", Reply::redirect("/new/launcher.txt"));
  server.put_file("new/launcher.txt", "moved");
  Agent agent = client();
  const auto got = fetch(agent, "old/launcher.txt", 100);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, "moved");
}

TEST_F(FetchTest, RequestsCarryTheUserAgentAndShareOneConnection) {
  server.put_file("a", "1");
  server.put_file("b", "2");
  Agent agent = client();
  ASSERT_TRUE(fetch(agent, "a", 1));
  ASSERT_TRUE(fetch(agent, "b", 1));
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].user_agent, fmt::format("ZORAscendra/{} ({})", LAUNCHER_VERSION, PLATFORM_NAME));
  // The version is written out here on purpose beside the constant above: when LAUNCHER_VERSION
  // changes, this line has to change too.
  EXPECT_EQ(seen[0].user_agent, "ZORAscendra/0.2.2 (" + std::string(PLATFORM_NAME) + ")");
  // Both fetches go through the same Agent, which must keep its connection open between them.
  EXPECT_EQ(server.connections(), 1);
}

TEST_F(FetchTest, StalledBodyEndsAtTheTimeLimit) {
  server.put("slow.bin", Reply::with_body(std::string(100000, 's')).stalling());
  AgentOptions options;
  // This limit has to cover the transfer itself: the connection succeeds and half of the body
  // arrives before the stall.
  options.timeout = std::chrono::milliseconds(1500);
  Agent agent = client(options);
  DownloadProgress progress{0};
  const auto got = fetch(agent, "slow.bin", 100000, &progress);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().starts_with("slow.bin: ")) << got.error();
  EXPECT_EQ(progress.load(), 50000u) << "progress shows what came before the stall";
}

TEST(Fetch, UnreachableOrMalformedAddressesFailWithThePath) {
  test::NoProxies no_proxies;
  std::uint16_t port = 0;
  {
    HttpServer closed;  // a port that was just free and is closed again
    // The port is read while the server lives; the end of the block closes it, so a connection
    // there should be refused.
    port = closed.port();
  }
  // The addresses fail at different stages, among them a refused connection, a scheme other than
  // HTTP, and a name under .invalid, a domain reserved so that it never resolves.
  for (const std::string& base : {fmt::format("http://127.0.0.1:{}/", port), std::string(""),
                                 std::string("file:///tmp/"), std::string("http://zor.invalid/")}) {
    Agent agent = test::agent_at(base, quick_connect());
    const auto got = fetch(agent, "launcher.txt", 100);
    ASSERT_FALSE(got) << base;
    EXPECT_TRUE(got.error().starts_with("launcher.txt: ")) << got.error();
    EXPECT_GT(got.error().size(), std::string("launcher.txt: ").size()) << base;
  }
}

TEST(Fetch, ProxiesComeFromTheEnvironment) {
  HttpServer proxy;
  proxy.put_file("launcher.txt", "via proxy");
  const std::string proxy_address = fmt::format("http://127.0.0.1:{}", proxy.port());
  for (const char* variable : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"}) {
    // Made anew in each round and before `set`, so the variable under test is the one proxy
    // setting in force.
    test::NoProxies no_proxies;
    test::ScopedEnv set(variable, platform::os_from_utf8(proxy_address));
    // This host name cannot be resolved, so an answer can only have come through the proxy.
    Agent agent = test::agent_at("http://zor-updates.invalid/");
    const auto got = fetch(agent, "launcher.txt", 100);
    ASSERT_TRUE(got) << variable << ": " << got.error();
    EXPECT_EQ(*got, "via proxy");
    // A proxy is sent the full address as the request target, where a server asked directly would
    // see just the path.
    EXPECT_EQ(proxy.requests().back().target, "http://zor-updates.invalid/launcher.txt");
  }
}

TEST(Fetch, NoProxyListIsHonoured) {
  test::NoProxies no_proxies;
  HttpServer server;
  server.put_file("launcher.txt", "direct");
  // This proxy address has another port than the server, so the body arrives only if NO_PROXY
  // makes the agent go direct.
  test::ScopedEnv proxy("http_proxy", platform::os_from_utf8("http://127.0.0.1:9"));
  test::ScopedEnv no_proxy("NO_PROXY", platform::os_from_utf8("127.0.0.1"));
  Agent agent = test::agent_at(server.base(), quick_connect());
  EXPECT_EQ(fetch(agent, "launcher.txt", 100).value_or("<failed>"), "direct");
}

// The numeric options agents set on their handles, with libcurl's answer to each, on their way to
// libcurl's own curl_easy_setopt.
struct SetOptions {
  // Guards `numbers`. `real` is outside it and must be set before the first agent uses
  // recording_setopt(), which calls through it unchecked.
  std::mutex lock;
  std::map<CURLoption, std::pair<long, CURLcode>> numbers;
  decltype(&curl_easy_setopt) real = nullptr;
};
// A plain C function pointer carries no state, so recording_setopt() finds its record through this
// function.
SetOptions& set_options() {
  static SetOptions options;
  return options;
}

CURLcode recording_setopt(CURL* handle, CURLoption option, ...) {
  SetOptions& seen = set_options();
  std::va_list args;
  va_start(args, option);
  CURLcode rc = CURLE_OK;
  // va_arg must name the type that was passed, and libcurl encodes it in the option's number: long
  // options lie below CURLOPTTYPE_OBJECTPOINT, then come object pointers, functions, curl_off_t
  // values and blobs. Reading the wrong type would be undefined behaviour.
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    const long value = va_arg(args, long);
    rc = seen.real(handle, option, value);
    std::lock_guard lock(seen.lock);
    seen.numbers[option] = {value, rc};
  } else if (option >= CURLOPTTYPE_FUNCTIONPOINT && option < CURLOPTTYPE_OFF_T) {
    rc = seen.real(handle, option, va_arg(args, void (*)()));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    rc = seen.real(handle, option, va_arg(args, curl_off_t));
  } else {
    // Object pointers and blobs both end up here, as both are passed as data pointers.
    rc = seen.real(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return rc;
}

// Windows' TLS, Schannel, refuses a connection when the servers that tell whether a certificate
// was revoked are out of reach, so the client asks for its best effort there (the other TLS
// libraries ignore it), and for nothing less: the revocation check is not turned off. A fetch
// with these options works, over TLS where the tests have a TLS server.
TEST(Fetch, RevocationIsCheckedAtBestEffort) {
  test::NoProxies no_proxies;
  HttpServer tls(HttpServer::Tls::SelfSigned);
  HttpServer plain;
  // Falls back to plain HTTP where no TLS server runs; the options are recorded in either case.
  HttpServer& server = tls.running() ? tls : plain;
  ASSERT_TRUE(server.running());
  server.put_file("launcher.txt", "answer");

  const auto real = curl_api();
  ASSERT_TRUE(real) << real.error();
  set_options().real = (*real)->easy_setopt;
  // libcurl's own functions, set up for as long as the agent holds them, but for the recording.
  struct Recording {
    CurlApi api;
    std::shared_ptr<const CurlApi> real;
  };
  // Holds a changed copy of the function table together with the real one, so the library's own
  // table is left as it was.
  auto recording = std::make_shared<Recording>(Recording{**real, *real});
  recording->api.easy_setopt = &recording_setopt;
  AgentOptions options;
  // This shared_ptr points at `api` but shares ownership of the whole Recording, so the agent
  // keeps the real table alive too.
  options.curl = std::shared_ptr<const CurlApi>(recording, &recording->api);
  if (tls.running()) options.extra_roots = tls.certificate_file();
  Agent agent = test::agent_at(server.base(), options);
  EXPECT_EQ(fetch(agent, "launcher.txt", 100).value_or("<failed>"), "answer");

  std::lock_guard lock(set_options().lock);
  for (const CURLoption option : {CURLOPT_SSL_OPTIONS, CURLOPT_PROXY_SSL_OPTIONS}) {
    ASSERT_TRUE(set_options().numbers.contains(option)) << "option " << option << " is not set";
    const auto [value, answer] = set_options().numbers.at(option);
    // Masking with both flags and expecting one checks two things: best effort is on and NO_REVOKE
    // is off. Other bits do not matter.
    EXPECT_EQ(value & (CURLSSLOPT_REVOKE_BEST_EFFORT | CURLSSLOPT_NO_REVOKE), CURLSSLOPT_REVOKE_BEST_EFFORT) << option;
    // Setting the option is not enough; libcurl must also have accepted it.
    EXPECT_EQ(answer, CURLE_OK) << option;
  }
}

#ifndef _WIN32
// Wine's Schannel does not check certificates against a store, so this is tested on Linux only.
TEST(Fetch, SelfSignedCertificateIsRefusedUnlessTrusted) {
  test::NoProxies no_proxies;
  HttpServer server(HttpServer::Tls::SelfSigned);
  ASSERT_TRUE(server.running());
  server.put_file("launcher.txt", "secure");
  Agent refusing = test::agent_at(server.base());
  const auto refused = fetch(refusing, "launcher.txt", 100);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("launcher.txt: ")) << refused.error();
  // The handshake fails before any HTTP is sent, so the server must have recorded no request.
  EXPECT_TRUE(server.requests().empty()) << "nothing may be asked over an unverified connection";
  // The same server is fine once its certificate is trusted: the refusal was the certificate.
  AgentOptions trust;
  trust.extra_roots = server.certificate_file();
  Agent trusting = test::agent_at(server.base(), trust);
  EXPECT_EQ(fetch(trusting, "launcher.txt", 100).value_or(refused.error()), "secure");
}
#endif

}  // namespace
}  // namespace zor
