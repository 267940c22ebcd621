// Stands in for DOSBox in the tests: checks what the launcher gives it as DOSBox would need it,
// writes a line to standard output and one to standard error, and ends with the exit code named
// by ZOR_FAKE_DOSBOX_EXIT (0 when unset). With ZOR_FAKE_DOSBOX_HOLD set it first waits until that
// file exists; with ZOR_FAKE_DOSBOX_DONE set it writes that file just before it ends.
// Started as classic DOSBox is ("-conf zor-classic.conf"), it checks only the file's name.
// ZOR_FAKE_DOSBOX_SAYS, when set, is written to standard output as the run ends.
// ZOR_FAKE_DOSBOX_HALL_ENDS, when set, is what ZORRUN.BAT leaves in X:\ZOR\ZORRUN.END as the run
// ends (a play run only).
// A problem is written to standard error and ends the program with exit code 90. A path DOSBox
// could not read (outside printable ASCII, or holding '%') ends it as DOSBox Staging ends: its
// failure line in the log and exit code 0; on Windows its own folder so ends it with code 3.
// Asked "--version" (after "--noprimaryconf" or alone), it makes its configuration folder in
// $XDG_CONFIG_HOME (else $HOME/.config), writing its primary configuration there unless given
// "--noprimaryconf", as DOSBox Staging 0.83 does; waits for ZOR_FAKE_DOSBOX_VERSION_HOLD when
// set; then prints ZOR_FAKE_DOSBOX_VERSION (nothing when it is empty), or hangs when that is
// "hang", or with "wrap:FILE" starts a copy of itself that writes FILE 1.5 seconds later and
// hangs (a wrapper script that does not exec).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace zor;
namespace fs = std::filesystem;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Whether DOSBox reads a path it is given: it takes file names as ANSI text, and the start-up
// section expands '%' as a batch file does.
bool readable_name(const platform::OsString& name) {
  const std::string text = platform::display_os(name);
  return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7e && c != '%'; });
}

// What the script leaves for the launcher as it ends: the file and its text.
std::optional<std::pair<platform::Path, std::string>> hall_ending;

bool same_file(const platform::Path& a, const platform::Path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// What DOSBox needs to run the start-up script; the empty text when all is well. What DOSBox
// cannot read it tells as DOSBox Staging does, in its log with exit code 0 (or, for its own
// folder on Windows, 3), and `gave_up` is set.
std::string check(const std::vector<platform::OsString>& args, bool& gave_up) {
  std::vector<std::string> a;
  for (const auto& arg : args) a.push_back(platform::display_os(arg));
  if (a.size() != 6 || a[0] != "--noprimaryconf" || a[1] != "--nolocalconf" || a[2] != "--conf" ||
      a[4] != "--set" || a[5] != "startup_verbosity=quiet")
    return "unexpected arguments";
  gave_up = true;
#ifdef _WIN32
  // DOSBox looks for its resources beside its program file, by its ANSI name, where letters
  // outside the code page have become question marks, and by a name relative to its working
  // folder, which reaches that folder whatever its name.
  char module[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, module, MAX_PATH);
  if (std::error_code ec; !fs::is_regular_file(fs::path(module), ec) &&
                          !fs::is_regular_file(fs::path(module).filename(), ec)) {
    std::puts("2027-01-03 12:00:00.000 | ABORT: RENDER: Error setting fallback shaders, exiting");
    std::exit(3);
  }
#endif
  const platform::Path conf(args[3]);
  if (!readable_name(args[3])) {
    std::printf("2027-01-03 12:00:00.000 | CONFIG: Can't open custom config file '%s'\n", a[3].c_str());
    return {};
  }
  if (conf.filename() != "zor.conf") return "the configuration is not zor.conf";
  // Where the launcher keeps it, named from the working folder.
  const platform::Path data = fs::absolute(conf).parent_path();
  auto text = platform::read_file(conf);
  if (!text) return "cannot read zor.conf: " + text.error();
  const auto lines = split_lines(*text);
  if (lines.size() != 35 || lines[29] != "[autoexec]" || lines[34] != "exit") return "zor.conf is not 35 lines";
  const std::string& mount = lines[30];
  const std::string prefix = "mount x \"";
  if (!mount.starts_with(prefix) || !mount.ends_with('"')) return "bad mount line: " + mount;
  const platform::Path drive = platform::path_from_utf8(mount.substr(prefix.size(), mount.size() - prefix.size() - 1));
  if (!readable_name(drive.native())) {
    std::puts("2027-01-03 12:00:00.000 | MOUNT: Can't create drive from file.");
    return {};
  }
  if (!same_file(fs::absolute(drive), data / "game")) return "mount is not the game folder beside zor.conf";
  gave_up = false;
  std::error_code ec;
  const std::string& command = lines[33];
  const char* needed = command == "call ZORRUN" ? "ZORRUN.BAT" : command == "ZORSETUP" ? "ZORSETUP.COM" : nullptr;
  if (needed == nullptr) return "unknown command: " + command;
  if (!fs::is_regular_file(drive / "ZOR" / needed, ec)) return std::string("no ") + needed + " on drive X:";
  std::printf("fake-dosbox ran: %s\n", command.c_str());
  if (const auto ends = platform::get_env("ZOR_FAKE_DOSBOX_HALL_ENDS"); ends && command == "call ZORRUN")
    hall_ending = {drive / "ZOR" / "ZORRUN.END", platform::display_os(*ends)};
  for (int i : {1, 6, 7}) std::printf("fake-dosbox %s\n", lines[static_cast<std::size_t>(i)].c_str());
  return {};
}

void wait_for(const char* variable) {
  if (const auto hold = platform::get_env(variable)) {
    std::error_code ec;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!fs::exists(platform::Path(*hold), ec) && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int version(bool primary_config) {
  platform::Path config;
  if (const auto xdg = platform::get_env("XDG_CONFIG_HOME"); xdg && !xdg->empty())
    config = platform::Path(*xdg) / "dosbox";
  else if (const auto home = platform::get_env("HOME"))
    config = platform::Path(*home) / ".config" / "dosbox";
  if (!config.empty()) {
    std::error_code ec;
    fs::create_directories(config, ec);
    if (primary_config) (void)platform::write_file(config / "dosbox-staging.conf", "[sdl]\n");
  }
  wait_for("ZOR_FAKE_DOSBOX_VERSION_HOLD");
  const std::string text = platform::display_os(platform::get_env("ZOR_FAKE_DOSBOX_VERSION").value_or(platform::OsString()));
  if (text.starts_with("wrap:")) {
    auto self = platform::own_program_path();
    if (self) (void)platform::start_detached(*self, {platform::os_from_utf8("--linger"), platform::os_from_utf8(text.substr(5))});
  }
  if (text == "hang" || text.starts_with("wrap:")) std::this_thread::sleep_for(std::chrono::minutes(2));
  if (!text.empty()) std::printf("%s\n", text.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = platform::command_line_args(argc, argv);
  const auto word = [&](std::size_t i, std::string_view w) { return args.size() > i && args[i] == platform::os_from_utf8(w); };
  if (args.size() == 1 && word(0, "--version")) return version(true);
  if (args.size() == 2 && word(0, "--noprimaryconf") && word(1, "--version")) return version(false);
  if (args.size() == 2 && word(0, "--linger")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    (void)platform::write_file(platform::Path(args[1]), "lingered");
    return 0;
  }
  bool gave_up = false;
  const std::string problem =
      !word(0, "-conf") ? check(args, gave_up)
      : args.size() == 2 && platform::Path(args[1]).filename() == "zor-classic.conf" ? std::string()
                                                                                   : "unexpected classic arguments";
  if (!problem.empty()) {
    std::fprintf(stderr, "fake-dosbox: %s\n", problem.c_str());
    return 90;
  }
  if (gave_up) return 0;
  std::fputs("fake-dosbox: output\n", stdout);
  std::fflush(stdout);
  std::fputs("fake-dosbox: errors\n", stderr);
  wait_for("ZOR_FAKE_DOSBOX_HOLD");
  if (const auto says = platform::get_env("ZOR_FAKE_DOSBOX_SAYS")) std::fputs(platform::display_os(*says).c_str(), stdout);
  std::fflush(stdout);
  if (hall_ending) (void)platform::write_file(hall_ending->first, hall_ending->second);
  if (const auto done = platform::get_env("ZOR_FAKE_DOSBOX_DONE")) (void)platform::write_file(platform::Path(*done), "done");
  const auto code = platform::get_env("ZOR_FAKE_DOSBOX_EXIT");
  return code ? std::stoi(platform::display_os(*code)) : 0;
}
