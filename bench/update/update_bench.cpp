// Prints: the whole update check (both signed manifests, then every file of a Hall release) with
// 1, 100 and as many files as a 16384-byte manifest holds, against one `curl` fetching the same
// files in the same order on one connection; download throughput of the update client against
// `curl -o` from the same local server (goal: ratio >= 0.9); and the time of one
// release-signature check of a 16 KiB manifest.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/build_constants.hpp"
#include "http_server.hpp"
#include "signer.hpp"
#include "support/test_paths.hpp"
#include "update/http_client.hpp"
#include "update/manifest.hpp"
#include "update/sha256.hpp"
#include "update/signature.hpp"
#include "update/update_check.hpp"

namespace {

using namespace zor;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes its values by copy, so sorting leaves the caller's round order alone. The list must not be
// empty. Five rounds give the third smallest value, and an even count gives the mean of the middle
// two.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The hash and size come from the bytes given, so a server must offer exactly those bytes under
// this name for the entry to match.
ManifestEntry entry_for(std::string platform, std::string name, std::string_view bytes) {
  return ManifestEntry{std::move(platform), std::move(name), sha256_hex(bytes), bytes.size()};
}

// A Hall file of a release: a few kilobytes, as the DOS programs and their data are.
std::string hall_file(std::size_t index) {
  // Sizes run from 1000 to 3999 bytes: index 0 gives 1000, index 1 gives 1797, and index 4 wraps
  // round to 1188. The content depends on the index alone, so the manifest and the server can each
  // build the file separately and still agree.
  std::string bytes(1000 + (index * 797) % 3000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(((i + index) * 2654435761u) >> 13);
  return bytes;
}
std::string hall_name(std::size_t index) { return fmt::format("HALL{:03}.DAX", index); }

// The Hall manifest of `count` files, as format_manifest writes it.
Manifest hall_manifest(std::size_t count) {
  // The version is above the 1.0.0 that check_figures passes to the update check, which has to
  // report a Hall release for a round to count.
  Manifest m{"99.0.0", {}};
  for (std::size_t i = 0; i < count; ++i) m.files.push_back(entry_for("", hall_name(i), hall_file(i)));
  return m;
}

// The most files whose manifest still fits the client's manifest limit.
std::size_t most_files_in_a_manifest() {
  // Tries one more file at a time and stops before the first count that goes over the limit. Each
  // try builds and hashes all its files again, which is slow but happens outside any timing.
  std::size_t count = 1;
  while (format_manifest(hall_manifest(count + 1), HALL_MAGIC).size() <= MANIFEST_LIMIT) ++count;
  return count;
}

void check_figures(const publish::ReleaseSigner& signer) {
  const auto list = std::filesystem::temp_directory_path() / "zor-bench-check-urls.txt";
  fmt::print("the whole update check (launcher.txt and release/manifest.txt with their signatures, then\n"
             "every Hall file), a fresh client each round, against one curl fetching the same URLs in\n"
             "the same order on one connection (medians of the rounds, best in brackets):\n");
  fmt::print("  {:>5} {:>9} {:>20} {:>20} {:>8} {:>12}\n", "files", "manifest", "update check", "curl", "ratio",
             "connections");
  for (const std::size_t count : {std::size_t{1}, std::size_t{100}, most_files_in_a_manifest()}) {
    // A new server for each count, so files and connections of the previous row play no part in
    // this one.
    test::HttpServer server;
    // The launcher manifest offers this launcher's own version: nothing to take, as on most days.
    const std::string launcher_program(200'000, 'L');
    // Only the program's hash and size are used; its bytes are not put on the server.
    const Manifest launcher{std::string(LAUNCHER_VERSION),
                            {entry_for(std::string(PLATFORM_NAME), "ZORAscendra.bin", launcher_program)}};
    const Manifest hall = hall_manifest(count);
    const std::string hall_text = format_manifest(hall, HALL_MAGIC);
    std::vector<std::string> paths;
    // Serves a text with its signature and adds both to the URL list, manifest first. The order of
    // the calls is therefore the order in which curl fetches.
    const auto put_signed = [&](std::string path, const std::string& text) {
      auto signature = signer.sign(text);
      if (!signature) return false;
      server.put_file(path, text);
      server.put_file(signature_path(path), *signature);
      paths.push_back(path);
      paths.push_back(signature_path(path));
      return true;
    };
    if (!put_signed(std::string(LAUNCHER_MANIFEST), format_manifest(launcher, LAUNCHER_MAGIC)) ||
        !put_signed(std::string(HALL_MANIFEST), hall_text)) {
      fmt::print("signing failed\n");
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      server.put_file("release/" + hall_name(i), hall_file(i));
      paths.push_back("release/" + hall_name(i));
    }
    {
      // The inner block closes the stream, so the whole list is on disk before curl reads it.
      std::ofstream out(list);
      for (const auto& path : paths) out << "url = \"" << server.base() << path << "\"\noutput = \"/dev/null\"\n";
    }
    // One curl process takes all URLs from the list, which lets it keep its connection between
    // files as the update client can.
    const std::string curl = fmt::format("curl -s --fail --noproxy '*' -K '{}'", list.string());

    constexpr int rounds = 5;
    std::vector<double> ours, theirs;
    int our_connections = 0, their_connections = 0;
    for (int round = 0; round < rounds; ++round) {
      // Connections are counted as the difference of two readings, taken around the check here and
      // around curl below.
      int before = server.connections();
      auto start = Clock::now();
      const UpdateCheckReport report = check_for_updates(StopToken(), "1.0.0", server.base());
      ours.push_back(seconds_since(start));
      our_connections = server.connections() - before;
      // A check that stopped early would look fast, so a round with errors or with a wrong number
      // of files ends the figures before its row is printed.
      if (!report.errors.empty() || !report.hall_update || report.hall_update->files.size() != count) {
        fmt::print("the update check failed: {}\n", report.errors.empty() ? "no Hall release" : report.errors.front());
        return;
      }
      before = server.connections();
      start = Clock::now();
      const int rc = std::system(curl.c_str());
      theirs.push_back(seconds_since(start));
      their_connections = server.connections() - before;
      if (rc != 0) {
        fmt::print("curl failed ({})\n", rc);
        return;
      }
    }
    const auto cell = [](const std::vector<double>& v) {
      return fmt::format("{:.1f} ms ({:.1f})", median(v) * 1e3, *std::min_element(v.begin(), v.end()) * 1e3);
    };
    // A ratio below 1 means the check was faster than curl. The connection counts are those of the
    // last round, while the times cover all rounds.
    fmt::print("  {:>5} {:>7} B {:>20} {:>20} {:>7.2f}x {:>6} / {:<4}\n", count, hall_text.size(), cell(ours),
               cell(theirs), median(ours) / median(theirs), our_connections, their_connections);
  }
  std::error_code ec;
  std::filesystem::remove(list, ec);
  fmt::print("  (ratio: the check's time over curl's, which includes curl's own start; connections: the\n"
             "  server's, for one round of the check / of curl)\n");
}

void download_figures() {
  constexpr std::size_t size = 15'000'000;
  std::string program(size, '\0');
  for (std::size_t i = 0; i < size; ++i) program[i] = static_cast<char>((i * 2654435761u) >> 13);
  test::HttpServer server;
  server.put_file("ZORAscendra-0.3.0.exe", program);
  const std::string url = server.base() + "ZORAscendra-0.3.0.exe";
  const auto out = std::filesystem::temp_directory_path() / "zor-bench-download.bin";

  constexpr int rounds = 7;
  // Start values in seconds, far above any real round, so the first measurement replaces them.
  double ours = 1e9, theirs = 1e9, theirs_discarding = 1e9;
  for (int round = 0; round < rounds; ++round) {
    // Made before the clock starts, so setting up the agent is not part of the download time.
    Agent agent = make_agent(StopToken(), server.base());  // a fresh client each round, like a worker run
    DownloadProgress progress{0};
    auto start = Clock::now();
    const auto body = fetch(agent, "ZORAscendra-0.3.0.exe", size, &progress);
    ours = std::min(ours, seconds_since(start));
    // A short body would give too good a time, so it ends the run before any figure is printed.
    if (!body || body->size() != size) {
      fmt::print("fetch failed: {}\n", body ? "short" : body.error());
      return;
    }
    start = Clock::now();
    int rc = std::system(fmt::format("curl -s -o '{}' '{}'", out.string(), url).c_str());
    theirs = std::min(theirs, seconds_since(start));
    // The client keeps the body in memory, so curl discarding it is the stricter yardstick.
    start = Clock::now();
    // Joins both exit statuses, so the one test below catches a failure of either curl run.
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
  // Throughput is size over time, so the ratio of speeds is curl's time over the client's: 27 ms
  // against 30 ms gives 0.90. Here higher is better, the reverse of the update check's table.
  fmt::print("  ratio to curl -o FILE      {:6.2f}  (goal >= 0.9)\n", theirs / ours);
  fmt::print("  ratio to curl -o /dev/null {:6.2f}\n", theirs_discarding / ours);
}

void signature_figures(const publish::ReleaseSigner& signer) {
  std::string manifest = "ZORUPD 1\nVERSION 1.6.0\n";
  while (manifest.size() < 16384 - 84) manifest += "FILE F" + std::to_string(manifest.size() % 100000 + 100000) + " 1\nSHA " + std::string(64, 'a') + "\n";
  // Each entry takes 84 bytes and the loop stops at 16300 or more, so no entry is cut. The 23-byte
  // head and 194 entries make 16319 bytes, and 65 filler characters bring the text to exactly
  // 16384. It is only signed and verified here, not parsed.
  manifest.resize(16384, 'x');
  const auto signature = signer.sign(manifest);
  if (!signature) return;
  constexpr int rounds = 2000;
  int good = 0;
  const auto start = Clock::now();
  // Adds 1 for each signature accepted. The printed count shows whether the time per check is that
  // of successful checks.
  for (int i = 0; i < rounds; ++i) good += verify_release_signature(manifest, *signature);
  const double each = seconds_since(start) / rounds;
  fmt::print("verify_release_signature, 16 KiB manifest: {:.1f} us per check ({} of {} verified)\n",
             each * 1e6, good, rounds);
}

}  // namespace

// Loads the signing key once and lends it to the two parts that sign. The proxy variables have to
// go first, since the curl runs inherit this environment. The exit code is 1 only when the key
// cannot be loaded; a missed goal does not change it.
int main() {
  // The machine's proxy settings must not reach the local server, for the client or for curl.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    ::unsetenv(name);
  auto signer = publish::ReleaseSigner::load(platform::path_from_utf8(test::DEVELOPMENT_KEY_PEM));
  if (!signer) {
    fmt::print("{}\n", signer.error());
    return 1;
  }
  check_figures(*signer);
  download_figures();
  signature_figures(*signer);
  return 0;
}
