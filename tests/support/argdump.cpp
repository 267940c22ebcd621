// Writes its arguments, one per line as UTF-8, to the file named by ZOR_ARGDUMP_OUT. With
// ZOR_ARGDUMP_WAIT_FOR it then runs on until that file exists: a process that tests see alive.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.hpp"

int main(int argc, char** argv) {
  using namespace zor::platform;
  const auto out = get_env("ZOR_ARGDUMP_OUT");
  if (!out) return 2;
  std::string text;
  for (const auto& a : command_line_args(argc, argv)) text += display_os(a) + "\n";
  if (!write_file(Path(*out), text)) return 3;
  if (const auto release = get_env("ZOR_ARGDUMP_WAIT_FOR")) {
    // Gives up after some minutes: a test that failed before it wrote the file leaves it behind.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    std::error_code ec;
    while (!std::filesystem::exists(Path(*release), ec)) {
      if (std::chrono::steady_clock::now() > give_up) return 3;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return 0;
}
