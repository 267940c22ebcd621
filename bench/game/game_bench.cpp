// Import of a complete synthetic copy from a folder and from a .zip, end to end (read, check, both
// writes, forced preparation), the plain preparation at the start of a game when nothing has
// changed, which must write no file, and the first PLAY's question to an installed DOSBox which
// dialect it speaks. Prints figures against their goals; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <map>
#include <random>
#include <vector>

#include "core/dos_programs.hpp"
#include "game/dosbox_dialect.hpp"
#include "game/emulator.hpp"
#include "game/game_copy.hpp"
#include "game/game_folder.hpp"
#include "game/import.hpp"
#include "synthetic_copy.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace zor;

namespace {

struct Figures {
  double median_ms;
  double worst_ms;
};

// Runs before() untimed and once() timed, rounds times.
template <typename B, typename F>
Figures measure(int rounds, B&& before, F&& once) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    before();
    const auto start = Clock::now();
    once();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::ranges::sort(ms);
  return {ms[ms.size() / 2], ms.back()};
}

void print(const char* what, const Figures& f, double goal_ms) {
  std::printf("%-42s median %7.2f ms  worst %7.2f ms  goal < %g ms  %s\n", what, f.median_ms, f.worst_ms, goal_ms,
              f.median_ms < goal_ms ? "met" : "MISSED");
}

// ZORRUN.BAT and settings.json are written at every preparation; everything else must stay.
std::map<fs::path, fs::file_time_type> write_times(const fs::path& root) {
  std::map<fs::path, fs::file_time_type> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto name = e.path().filename();
    if (e.is_regular_file() && name != "ZORRUN.BAT" && name != "settings.json")
      out[e.path()] = e.last_write_time();
  }
  return out;
}

}  // namespace

int main() {
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / fmt::format("zor-bench-game-{:08x}", rd());
  const fs::path data_dir = root / "data";
  const fs::path files_dir = root / "payload files";
  fs::create_directories(data_dir);
  fs::create_directories(files_dir);
  for (auto name : DOS_PROGRAMS)
    (void)platform::write_file(files_dir / platform::path_from_utf8(name), std::string(20'000, 'D'));
  Runtime runtime = RuntimePaths{root / "dosbox", files_dir};
  Settings settings;
  GameContext game{data_dir, settings, runtime};

  const FileSet copy = tools::make_synthetic_copy();
  std::size_t bytes = 0;
  for (const auto& [name, content] : copy) bytes += content.size();
  if (!tools::write_copy_folder(copy, root / "copy") || !tools::write_copy_zip(copy, root / "copy.zip")) {
    std::fprintf(stderr, "cannot write the synthetic copy below %s\n", platform::display(root).c_str());
    return 1;
  }
  std::printf("synthetic copy: %zu files, %.2f MB; zip %.2f MB\n", copy.size(), bytes / 1e6,
              static_cast<double>(fs::file_size(root / "copy.zip")) / 1e6);

  bool all_ok = true;
  const auto import_from = [&](const fs::path& path) {
    const auto status = import_game_copy(game, path);
    if (status.is_error && all_ok) std::fprintf(stderr, "import failed: %s\n", status.text.c_str());
    all_ok = all_ok && !status.is_error;
  };
  // A player's first import goes into a data folder without a copy; the figures for a repeated
  // import over a stored copy show what replacing 60 files costs on this file system.
  constexpr int ROUNDS = 30;
  const auto fresh = [&] {
    std::error_code ec;
    fs::remove_all(data_dir, ec);
    fs::create_directories(data_dir, ec);
  };
  print("import from a folder, first copy", measure(ROUNDS, fresh, [&] { import_from(root / "copy"); }), 50);
  print("import from a .zip, first copy", measure(ROUNDS, fresh, [&] { import_from(root / "copy.zip"); }), 50);
  print("import from a folder over a stored copy", measure(ROUNDS, [] {}, [&] { import_from(root / "copy"); }), 50);
  print("import from a .zip over a stored copy", measure(ROUNDS, [] {}, [&] { import_from(root / "copy.zip"); }), 50);

  (void)prepare_game_folder(game, false);
  const auto before = write_times(data_dir);
  print("plain preparation, nothing changed", measure(200, [] {}, [&] { all_ok = prepare_game_folder(game, false) && all_ok; }), 5);
  const bool untouched = write_times(data_dir) == before;
  std::printf("files written by the unchanged preparations besides ZORRUN.BAT and settings.json: %s\n", untouched ? "none" : "SOME");

  // Debian's dosbox, which setup.sh installs; the probe runs it once with --version.
  const fs::path classic = "/usr/bin/dosbox";
  if (fs::is_regular_file(classic)) {
    DosboxDialect dialect;
    const auto probe = [&] {
      dialect = probe_dialect(classic, {}, root / "dosbox-probe", root, DIALECT_PROBE_LIMIT).value_or(DosboxDialect{});
    };
    print("the probe of /usr/bin/dosbox (in the background)", measure(10, [] {}, probe), 100);
    // What the program itself costs, so the probe's own share shows.
    const auto bare = [] { (void)std::system("/usr/bin/dosbox --noprimaryconf --version >/dev/null 2>&1"); };
    const Figures alone = measure(10, [] {}, bare);
    std::printf("%-42s median %7.2f ms  worst %7.2f ms  (for comparison)\n", "  the same from a shell",
                alone.median_ms, alone.worst_ms);
    std::printf("  it answered: %s %d.%d\n",
                dialect.kind == DosboxDialect::Kind::Classic ? "classic DOSBox" : "DOSBox Staging", dialect.major,
                dialect.minor);
  } else {
    std::printf("first PLAY's dialect probe: no /usr/bin/dosbox here (apt-get install dosbox)\n");
  }

  std::error_code ec;
  fs::remove_all(root, ec);
  return all_ok && untouched ? 0 : 1;
}
