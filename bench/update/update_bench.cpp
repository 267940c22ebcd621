// Prints: download throughput of the update client against `curl -o` from the same local
// server (goal: ratio >= 0.9), and the time of one release-signature check of a 16 KiB manifest.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "http_server.hpp"
#include "signer.hpp"
#include "support/test_paths.hpp"
#include "update/http_client.hpp"
#include "update/signature.hpp"

namespace {

using namespace zor;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void download_figures() {
  constexpr std::size_t size = 15'000'000;
  std::string program(size, '\0');
  // Varied bytes that are the same in each run; for i = 1 the shifted product is 324027, of which
  // the low byte, 187, is kept.
  for (std::size_t i = 0; i < size; ++i) program[i] = static_cast<char>((i * 2654435761u) >> 13);
  test::HttpServer server;
  server.put_file("ZORAscendra-0.3.0.exe", program);
  const std::string url = server.base() + "ZORAscendra-0.3.0.exe";
  const auto out = std::filesystem::temp_directory_path() / "zor-bench-download.bin";

  constexpr int rounds = 7;
  double ours = 1e9, theirs = 1e9, theirs_discarding = 1e9;
  for (int round = 0; round < rounds; ++round) {
    Agent agent = make_agent(StopToken(), server.base());  // a fresh client each round, like a worker run
    DownloadProgress progress{0};
    // The clock starts after the client has been made, so its construction is not counted, while
    // the curl times include starting a shell and a process.
    auto start = Clock::now();
    const auto body = fetch(agent, "ZORAscendra-0.3.0.exe", size, &progress);
    ours = std::min(ours, seconds_since(start));
    // A short body would pass for a fast download, so it ends the measurement before any figure is
    // printed.
    if (!body || body->size() != size) {
      fmt::print("fetch failed: {}\n", body ? "short" : body.error());
      return;
    }
    start = Clock::now();
    int rc = std::system(fmt::format("curl -s -o '{}' '{}'", out.string(), url).c_str());
    theirs = std::min(theirs, seconds_since(start));
    // The client keeps the body in memory, so curl discarding it is the stricter yardstick.
    start = Clock::now();
    // The two statuses are merged with |=, so a failure of either curl run is caught by the one
    // check below.
    rc |= std::system(fmt::format("curl -s -o /dev/null '{}'", url).c_str());
    theirs_discarding = std::min(theirs_discarding, seconds_since(start));
    if (rc != 0) {
      fmt::print("curl failed ({})\n", rc);
      return;
    }
  }
  std::error_code ec;
  std::filesystem::remove(out, ec);
  const double mb = size / 1e6;
  fmt::print("download 15 MB from 127.0.0.1, best of {}:\n", rounds);
  fmt::print("  update client     {:8.1f} MB/s  ({:.1f} ms)\n", mb / ours, ours * 1e3);
  fmt::print("  curl -o FILE      {:8.1f} MB/s  ({:.1f} ms)\n", mb / theirs, theirs * 1e3);
  fmt::print("  curl -o /dev/null {:8.1f} MB/s  ({:.1f} ms)\n", mb / theirs_discarding, theirs_discarding * 1e3);
  // Both sides move the same number of bytes, so the ratio of speeds is the inverse ratio of
  // times: 12 ms for curl against 10 ms for the client gives 1.20, and above 1 the client is
  // faster.
  fmt::print("  ratio to curl -o FILE      {:6.2f}  (goal >= 0.9)\n", theirs / ours);
  fmt::print("  ratio to curl -o /dev/null {:6.2f}\n", theirs_discarding / ours);
}

void signature_figures() {
  auto signer = publish::ReleaseSigner::load(platform::path_from_utf8(test::DEVELOPMENT_KEY_PEM));
  if (!signer) {
    fmt::print("{}\n", signer.error());
    return;
  }
  // Starts at 23 bytes; each pass of the loop below adds 84, a 15-byte FILE line (its number
  // always has six digits) and a 69-byte SHA line.
  std::string manifest = "ZORUPD 1\nVERSION 1.6.0\n";
  while (manifest.size() < 16384 - 84) manifest += "FILE F" + std::to_string(manifest.size() % 100000 + 100000) + " 1\nSHA " + std::string(64, 'a') + "\n";
  // The loop stops at 16319 bytes, so this only pads, here with 65 characters, and never cuts an
  // entry.
  manifest.resize(16384, 'x');
  const auto signature = signer->sign(manifest);
  if (!signature) return;
  constexpr int rounds = 2000;
  int good = 0;
  const auto start = Clock::now();
  // Each successful check adds 1. The printed count shows whether the time is that of accepted
  // signatures, and using the result keeps the calls from being optimised away.
  for (int i = 0; i < rounds; ++i) good += verify_release_signature(manifest, *signature);
  const double each = seconds_since(start) / rounds;
  fmt::print("verify_release_signature, 16 KiB manifest: {:.1f} us per check ({} of {} verified)\n",
             each * 1e6, good, rounds);
}

}  // namespace

// A failure in either part ends only that part; the other still runs and the exit status stays 0.
int main() {
  download_figures();
  signature_figures();
  return 0;
}
