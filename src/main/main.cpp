// Entry point. Until the window exists, a run performs the start-up sequence and says what it
// found, so a developer can see the data folder it made.
#include <cstdio>
#include <fmt/format.h>

#include "main/data_folder.hpp"
#include "main/handover.hpp"
#include "main/payload.hpp"
#include "main/startup.hpp"

int main(int argc, char** argv) {
  using namespace zor;
  const auto args = platform::command_line_args(argc, argv);
  const platform::Path data_dir = resolve_data_dir();
  if (hand_over(data_dir, args)) return 0;

  LaunchContext launch{data_dir, std::nullopt};
  if (!args.empty()) launch.launch_arg = args.front();
  const StartupResult started = run_startup(launch, embedded_payload());

  std::puts(fmt::format("Data folder: {}", platform::display(started.data_dir)).c_str());
  if (!started.status.text.empty()) std::puts(fmt::format("Status: {}", started.status.text).c_str());
  if (started.runtime)
    std::puts(fmt::format("DOSBox: {}", platform::display(started.runtime->emulator)).c_str());
  else
    std::puts(fmt::format("Runtime: {}", started.runtime.error()).c_str());
  return 0;
}
