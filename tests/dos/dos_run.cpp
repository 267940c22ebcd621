/*
 * Builds configurations for classic dosbox and runs the emulator to its end under a time limit.
 * Both builders start from the same sound-off sections; one translates an existing configuration
 * in a single pass, the other writes a fixed machine around a script. run_dosbox starts the
 * emulator through the timeout program, polls until it ends and then reads its log. Trouble in
 * starting or waiting is recorded as a test failure, and the returned run keeps its exit code of
 * -1.
 */
#include "dos_run.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace zor::test {

namespace {

// Tries the PATH entries from left to right and returns the first regular file of that name. Empty
// entries are skipped, and the last entry needs no colon after it.
std::optional<platform::Path> on_path(std::string_view name) {
  const auto path = platform::get_env("PATH");
  if (!path) return std::nullopt;
  std::string_view rest = *path;
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    const platform::Path candidate = platform::Path(std::string(dir)) / std::string(name);
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

// Returns a view into the caller's text, so that text must outlive the result. A CR is stripped at
// the end, which lets CR LF files be split at LF.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

constexpr std::string_view CLASSIC_EXTRAS =
    "[mixer]\nnosound = true\n\n[midi]\nmpu401 = none\nmididevice = none\n\n";

}  // namespace

std::optional<platform::Path> find_dosbox() {
#ifdef _WIN32
  return std::nullopt;
#else
  return on_path("dosbox");
#endif
}

// The current section decides what happens to a line. Under [cpu], "cpu_cycles = 8000" becomes
// "cycles = fixed 8000"; lines of sections without a rule of their own pass through trimmed.
std::string classic_config(std::string_view staging_conf, const std::vector<std::string>& extra_autoexec) {
  std::string out(CLASSIC_EXTRAS);
  std::string section;
  bool after_cd = false;
  while (!staging_conf.empty()) {
    const auto end = staging_conf.find('\n');
    const std::string_view line = trimmed(staging_conf.substr(0, end));
    staging_conf = end == std::string_view::npos ? std::string_view() : staging_conf.substr(end + 1);
    if (line.starts_with('[')) {
      // The name is remembered with its brackets even for [render] and [mouse], because the check
      // below needs it to drop their lines too.
      section = std::string(line);
      if (section != "[render]" && section != "[mouse]") out += fmt::format("\n{}\n", section);
      continue;
    }
    if (line.empty() || section == "[render]" || section == "[mouse]") continue;
    const auto eq = line.find('=');
    const std::string_view key = trimmed(line.substr(0, eq == std::string_view::npos ? line.size() : eq));
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : trimmed(line.substr(eq + 1));
    // Whatever value fullscreen has, the window settings replace it; other [sdl] keys are dropped.
    if (section == "[sdl]") {
      if (key == "fullscreen") out += "fullscreen = false\nautolock = false\n";
    } else if (section == "[cpu]" && key == "cpu_cycles") {
      out += fmt::format("cycles = fixed {}\n", value);
    } else if (section == "[autoexec]") {
      // The flag is set by the cd line and acted on at the next non-empty line, so the extras land
      // between the two. They are not written if nothing follows the cd line.
      if (after_cd) {
        for (const auto& extra : extra_autoexec) out += extra + "\n";
        after_cd = false;
      }
      out += std::string(line) + "\n";
      // An exact, case-sensitive match: another spelling of this command would leave the extras
      // out.
      after_cd = line == "cd \\ZOR";
    } else {
      out += std::string(line) + "\n";
    }
  }
  return out;
}

std::string classic_config_for(const platform::Path& folder, const std::vector<std::string>& script) {
  std::string out(CLASSIC_EXTRAS);
  out +=
      "[sdl]\nfullscreen = false\nautolock = false\n\n[dosbox]\nmachine = ega\nmemsize = 16\n\n"
      "[cpu]\ncore = normal\ncputype = 386\ncycles = fixed 8000\n\n"
      "[serial]\nserial1 = modem listenport:0\n\n[autoexec]\n";
  out += fmt::format("mount x \"{}\"\nx:\n", platform::display(folder));
  for (const auto& line : script) out += line + "\n";
  // The closing exit makes dosbox end by itself after the script instead of sitting at the prompt
  // until the time limit.
  return out + "exit\n";
}

DosboxRun run_dosbox(const platform::Path& dosbox, const platform::Path& conf,
                     const platform::Path& work_dir, std::chrono::seconds limit) {
  DosboxRun run;
  const auto timeout = on_path("timeout");
  if (!timeout) {
    ADD_FAILURE() << "the timeout program is not on PATH";
    return run;
  }
  // dosbox keeps a configuration in $HOME; give it the test's folder. No window, no sound device.
  ScopedEnv home("HOME", platform::os_from_utf8(platform::display(work_dir)));
  ScopedEnv video("SDL_VIDEODRIVER", platform::os_from_utf8("dummy"));
  ScopedEnv audio("SDL_AUDIODRIVER", platform::os_from_utf8("dummy"));
  const platform::Path log_path = work_dir / "dosbox-output.txt";
  auto log = platform::ChildLog::create(log_path);
  if (!log) {
    ADD_FAILURE() << log.error();
    return run;
  }
  auto streams = platform::ChildStreams::into(*log);
  if (!streams) {
    ADD_FAILURE() << streams.error();
    return run;
  }
  // With a limit of 30 this runs "timeout -k 5 30 dosbox -conf file": a stop signal after 30 s, a
  // kill at 35 s, and the loop below gives up at 40 s.
  const std::vector<platform::OsString> args = {"-k", "5", fmt::format("{}", limit.count()),
                                                dosbox.native(), "-conf", conf.native()};
  auto process = platform::Process::start(*timeout, args, work_dir, *streams);
  if (!process) {
    ADD_FAILURE() << process.error();
    return run;
  }
  // timeout stops dosbox after `limit` and kills it 5 s later; this wait is the last guard.
  const auto give_up = std::chrono::steady_clock::now() + limit + std::chrono::seconds(10);
  for (;;) {
    auto ended = process->has_ended();
    if (!ended) {
      ADD_FAILURE() << ended.error();
      return run;
    }
    if (*ended) break;
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "dosbox did not end";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  auto code = process->exit_code();
  if (code) run.exit_code = *code;
  // The log is read after the process has ended, so it holds the whole output.
  auto output = platform::read_file(log_path);
  if (output) run.output = *output;
  return run;
}

}  // namespace zor::test
