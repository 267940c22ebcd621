#pragma once
// Running DOS programs in Debian's classic dosbox, headless, for the tests of the project's DOS
// programs. Classic dosbox has the same modem emulation as DOSBox Staging but other option
// names, so the launcher's zor.conf is translated.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace zor::test {

// The dosbox program on PATH, or nothing (the tests that need it then skip).
std::optional<platform::Path> find_dosbox();

// The launcher's configuration in classic dosbox's words: the emulated machine, modem and
// start-up script kept; picture options dropped; the window off-screen and sound off.
// extra_autoexec goes into the start-up script just before its command (the line after
// "cd \ZOR").
std::string classic_config(std::string_view staging_conf, const std::vector<std::string>& extra_autoexec);

// A configuration of our own: the folder mounted as X: and the script lines after "x:".
std::string classic_config_for(const platform::Path& folder, const std::vector<std::string>& script);

struct DosboxRun {
  int exit_code = -1;  // 124 when the time limit stopped it
  std::string output;  // what dosbox printed
};

// Runs dosbox with the configuration file and waits at most `limit`; the run is stopped then.
DosboxRun run_dosbox(const platform::Path& dosbox, const platform::Path& conf,
                     const platform::Path& work_dir, std::chrono::seconds limit);

}  // namespace zor::test
