// The program's own first-start unpack of the payload it carries, timed in the process so that
// neither its start nor Wine's counts: `zor_bench_unpack DATA_FOLDER` unpacks into
// DATA_FOLDER/app/<id> (the folder must not hold it yet) and prints "unpack_ms N" and the
// archive's size. bench/e2e/measure_play.sh compares it with `unzip -q` of the same archive.
#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "core/payload.hpp"

int main(int argc, char** argv) {
  using namespace zor;
  const auto args = platform::command_line_args(argc, argv);
  if (args.size() != 1) {
    std::fputs("usage: zor_bench_unpack DATA_FOLDER\n", stderr);
    return 2;
  }
  const platform::Path data_dir(args.front());
  const PayloadArchive payload = embedded_payload();
  const auto start = std::chrono::steady_clock::now();
  const auto unpacked = ensure_unpacked(data_dir, payload);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (!unpacked) {
    std::fputs(fmt::format("unpack failed: {}\n", unpacked.error()).c_str(), stderr);
    return 1;
  }
  std::fputs(fmt::format("unpack_ms {:.1f}\narchive_bytes {}\n", took.count(), payload.bytes.size()).c_str(), stdout);
  return 0;
}
