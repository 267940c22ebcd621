// One launcher's unpacking, in a process of its own, for the tests that start several at once:
//   zor_unpacker ARCHIVE ID DATA_DIR REPORT [--go FILE] [--hold FILE]
// Writes its process id to REPORT.pid, waits for the file after --go (so that a pair starts
// together), unpacks ARCHIVE as the payload ID into DATA_DIR and writes "ok\n{folder}" or
// "error\n{message}" to REPORT. With --hold it stops once its work folder is whole and marked,
// writes REPORT.held and goes on when the file after --hold exists.
#include <chrono>
#include <cstdlib>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <thread>

#include "core/payload.hpp"
#include "platform/platform.hpp"

namespace {

using namespace zor;

// A test that failed before it wrote the file leaves its helper behind: that one gives up after
// some minutes rather than polling for good.
bool wait_for(const platform::Path& file) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  std::error_code ec;
  while (!std::filesystem::exists(file, ec)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = platform::command_line_args(argc, argv);
  if (args.size() < 4) return 2;
  const platform::Path report(args[3]);
  std::optional<platform::Path> go, hold;
  for (std::size_t i = 4; i + 1 < args.size(); i += 2) {
    if (platform::display_os(args[i]) == "--go") go = platform::Path(args[i + 1]);
    if (platform::display_os(args[i]) == "--hold") hold = platform::Path(args[i + 1]);
  }
  auto archive = platform::read_file(platform::Path(args[0]));
  if (!archive) return 3;
  const std::string id = platform::display_os(args[1]);
  const PayloadArchive payload{
      std::span(reinterpret_cast<const unsigned char*>(archive->data()), archive->size()), id};

  const auto beside = [&](std::string_view ending) {
    platform::Path path = report;
    path += platform::path_from_utf8(ending);
    return path;
  };
  if (!platform::replace_file(beside(".pid"), std::to_string(platform::own_process_id()))) return 4;
  if (go && !wait_for(*go)) return 6;
  UnpackProbe probe;
  if (hold)
    probe = [&](std::string_view step) {
      if (step != "marked") return;
      (void)platform::replace_file(beside(".held"), "");
      if (!wait_for(*hold)) std::exit(6);
    };
  const auto unpacked = ensure_unpacked(platform::Path(args[2]), payload, probe);
  const std::string text = unpacked ? fmt::format("ok\n{}", platform::display(*unpacked))
                                    : fmt::format("error\n{}", unpacked.error());
  return platform::replace_file(report, text) ? 0 : 5;
}
