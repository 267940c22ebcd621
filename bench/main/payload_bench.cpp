// The start-up DOSBox lookup, first-start unpack of a payload shaped like the real one (~40 MB in
// ~450 entries, one ~24 MB program) against `unzip -q` of the same archive into the same file
// system, and the warm start (marker present). Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/payload.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Machine-code-like bytes: compressible about as well as a real program file.
std::string filler(std::size_t size, unsigned seed) {
  // The generator is seeded by the caller, so a given size and seed yield the same bytes in each
  // run and the archive stays comparable between runs.
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned r = rng();
    // About one byte in four is taken from bits 8 to 15 of the random number. The rest come from
    // the short literal, indexed by the low three bits, and that small set of repeated values is
    // what gives zip something to compress.
    out[i] = (r % 4 == 0) ? static_cast<char>(r >> 8) : static_cast<char>("\x00\x8b\x48\x89\xff\xc3\x0f\x45"[r % 8]);
  }
  return out;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Hands back the status of std::system unchanged, so callers may only compare it with 0. The
// message is printed here, which lets them return without one of their own.
int run(const char* command) {
  const int rc = std::system(command);
  if (rc != 0) std::fprintf(stderr, "command failed (%d): %s\n", rc, command);
  return rc;
}

// find_emulator as every start runs it: the payload carries no DOSBox, so the lookup walks a PATH
// of five folders to a `dosbox` in the last (no dosbox-staging; a Flatpak only if installed). That `dosbox` leaves
// a mark when anything runs it, which the lookup must never do.
bool bench_emulator_lookup(const fs::path& root) {
  namespace platform = zor::platform;
  // Becomes "<root>/bin0:<root>/bin1:...:<root>/bin4"; i = 0 adds no colon, since an empty PATH
  // entry would mean the current folder.
  std::string path_list;
  for (int i = 0; i < 5; ++i) {
    const fs::path dir = root / fmt::format("bin{}", i);
    fs::create_directories(dir);
    path_list += (i ? ":" : "") + dir.string();
  }
  const fs::path ran = root / "dosbox-ran";
  const fs::path program = root / "bin4" / "dosbox";
  (void)platform::write_file(program, fmt::format("#!/bin/sh\ntouch '{}'\n", ran.string()));
  // The execute bit matters twice: a lookup may pass over a file that cannot be run, and without
  // it a started script could not leave its mark.
  fs::permissions(program, fs::perms::owner_all);
  fs::create_directories(root / "home");

  // The environment belongs to the whole process, and main() later needs the real PATH for run()
  // to find zip, unzip and sync.
  const auto saved_path = platform::get_env("PATH");
  const auto saved_override = platform::get_env("ZOR_DOSBOX");
  const auto saved_home = platform::get_env("HOME");
  platform::set_env("PATH", path_list);
  platform::unset_env("ZOR_DOSBOX");
  platform::set_env("HOME", (root / "home").native());

  zor::RuntimePaths paths;
  paths.unpacked = root / "app" / "0123456789ab";
  constexpr int rounds = 2000;
  std::vector<double> us;
  // The same paths object serves all rounds, so the checks after the loop see what the last call
  // left in it.
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    zor::find_emulator(paths);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }

  // A variable that was not set before is removed again rather than left behind as an empty one.
  const auto restore = [](std::string_view name, const std::optional<platform::OsString>& value) {
    if (value)
      platform::set_env(name, *value);
    else
      platform::unset_env(name);
  };
  // Restoring comes before the first return below, so a failed lookup leaves the environment as it
  // was too.
  restore("PATH", saved_path);
  restore("ZOR_DOSBOX", saved_override);
  restore("HOME", saved_home);

  if (paths.emulator.empty()) {
    std::fprintf(stderr, "lookup found no DOSBox: %s\n", paths.emulator_missing.c_str());
    return false;
  }
  std::ranges::sort(us);
  // With 2000 sorted samples the median is us[1000] and the 99th percentile us[1980], which leaves
  // 19 slower ones above it.
  std::printf("DOSBox lookup at start-up (PATH of 5 folders, dosbox in the last): median %.1f us, "
              "99th percentile %.1f us over %d runs (goal < 1 ms)\n",
              us[us.size() / 2], us[us.size() * 99 / 100], rounds);
  // A system-wide Staging Flatpak comes before PATH's dosbox.
  if (paths.emulator != program) std::printf("  it found %s\n", paths.emulator.c_str());
  // Looked at once after the loop: the mark stays, so a single start in any round shows.
  const bool started = fs::exists(ran);
  std::printf("processes the lookup started: %s\n", started ? "SOME" : "none");
  return !started;
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / "zor-bench-payload";
  // The folder name is fixed, so the remains of an interrupted run have to go first; zip would
  // otherwise add to an old payload.zip.
  fs::remove_all(root);
  if (!bench_emulator_lookup(root / "lookup")) return 1;
  const fs::path stage = root / "stage";
  fs::create_directories(stage / "dosbox" / "resources");
  fs::create_directories(stage / "files");
  (void)zor::platform::write_file(stage / "dosbox" / "dosbox.exe", filler(24'577'024, 1));
  std::size_t total = 24'577'024;
  for (int i = 0; i < 440; ++i) {
    // Spreads the sizes between 4096 and 74095 bytes without a random generator: i = 1 gives
    // 12015, and i = 9 wraps round (71271 % 70000 = 1271) to 5367.
    const std::size_t size = 4096 + (static_cast<std::size_t>(i) * 7919) % 70000;
    const fs::path dir = stage / "dosbox" / (i % 3 == 0 ? "resources" : ".");
    (void)zor::platform::write_file(dir / fmt::format("part{:03}.dll", i), filler(size, 100 + i));
    total += size;
  }
  for (const char* name : {"ZORSETUP.COM", "ZOR.COM", "HALL.DAX"})
    (void)zor::platform::write_file(stage / "files" / name, filler(20000, 7));
  const fs::path zip = root / "payload.zip";
  // The cd makes the entry names start at dosbox/ and files/ instead of carrying the path of the
  // stage folder.
  if (run(fmt::format("cd '{}' && zip -q -r -9 '{}' dosbox files", stage.string(), zip.string()).c_str()) != 0)
    return 1;
  auto bytes = zor::platform::read_file(zip);
  if (!bytes) return 1;
  // The span only points into bytes, which must therefore live, unchanged, until the last
  // ensure_unpacked call below.
  const zor::PayloadArchive payload{
      std::span(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()), "0123456789ab"};

  constexpr int rounds = 3;
  double ours = 1e9;
  double theirs = 1e9;
  for (int r = 0; r < rounds; ++r) {
    // Both targets must be gone in each round: a finished folder would turn our unpack into a warm
    // start, and unzip would ask before overwriting.
    fs::remove_all(root / "data");
    fs::remove_all(root / "unzip");
    // Flushes what earlier steps wrote, so that its write-back is not charged to the unpack timed
    // next. The same is done before unzip.
    run("sync");
    auto start = Clock::now();
    auto folder = zor::ensure_unpacked(root / "data", payload);
    ours = std::min(ours, seconds_since(start));
    if (!folder) {
      std::fprintf(stderr, "unpack failed: %s\n", folder.error().c_str());
      return 1;
    }
    run("sync");
    start = Clock::now();
    if (run(fmt::format("unzip -q '{}' -d '{}'", zip.string(), (root / "unzip").string()).c_str()) != 0)
      return 1;
    // The fastest round counts, as for ours. This time includes starting a shell and the unzip
    // process.
    theirs = std::min(theirs, seconds_since(start));
  }
  std::printf("payload: %zu bytes archive, %zu bytes unpacked\n", bytes->size(), total);
  std::printf("first start unpack: %.1f ms, unzip -q: %.1f ms, ratio %.2f (goal <= 1.2)\n",
              ours * 1e3, theirs * 1e3, ours / theirs);

  constexpr int warm_rounds = 10000;
  const auto start = Clock::now();
  // Relies on root/data still holding the folder of the last round, which is why only the start of
  // a round removes it.
  for (int i = 0; i < warm_rounds; ++i) (void)zor::ensure_unpacked(root / "data", payload);
  std::printf("warm start (marker present): %.2f us per call (goal < 1 ms)\n",
              seconds_since(start) / warm_rounds * 1e6);
  fs::remove_all(root);
  return 0;
}
