/*
 * Turns what a DOSBox says about its version into everything a start of it needs: the
 * configuration text, the arguments, the paths and the working folder. ask_dialect runs the
 * program once with a time limit, take_dialect_probe records the answer with the program file's
 * stamp, and dialect_known tells whether that record still holds. dosbox_start then picks paths
 * DOSBox can read, puts the game path into the configuration and names the same configuration file
 * in the arguments, so its results belong together. It writes and starts nothing itself. After a
 * run, dosbox_failure looks in the log for the reason of a failure.
 */
#include "game/dosbox_dialect.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <thread>

#include "platform/process.hpp"

namespace zor {
namespace {

// The lambda takes an unsigned char because tolower is undefined for negative values, which bytes
// above 0x7f can be where char is signed.
std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// "M.m" at `at` (after spaces), or nothing.
std::optional<std::pair<int, int>> version_at(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  int major = 0;
  int minor = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data() + at, end, major);
  // The end is checked before *p is read, so a text that stops after the major number gives
  // nothing.
  if (ec != std::errc() || p == end || *p != '.') return std::nullopt;
  // Parsing stops at the first character that is no digit: "0.74-3" gives {0, 74} and "0.82.2"
  // gives {0, 82}.
  auto [q, ec2] = std::from_chars(p + 1, end, minor);
  if (ec2 != std::errc() || q == p + 1) return std::nullopt;
  return std::pair{major, minor};
}

// Replaces the key of every line that starts with `from`.
void rename_key(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on behind the new key, so the "shader = " inside a fresh "glshader = " is not
  // looked at again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    // Only a match at the start of a line is a key; the same words inside the mount line's path
    // stay as they are.
    if (at == 0 || text[at - 1] == '\n') text.replace(at, from.size(), to);
  }
}

struct PictureValues {
  std::string_view integer_scaling;
  std::string_view shader;
};

// Sharp leaves the switch and shares the last return with any value outside the enum.
PictureValues picture_values(Picture picture) {
  switch (picture) {
    case Picture::PixelPerfect:
      return {"vertical", "sharp"};
    case Picture::Crt:
      return {"auto", "crt-auto"};
    case Picture::Sharp:
      break;
  }
  return {"off", "sharp"};
}

// The end both dialects share: the modem on the first serial port, XMS, EMS and UMB, and the
// start-up script (the game folder as X:, then ZORRUN.BAT or ZORSETUP, then exit).
std::string modem_dos_and_start_up(std::string_view mount_path, bool setup) {
  // ZORRUN is a batch file and needs "call": without it DOS would not come back to this script,
  // and "exit" would not run. The path goes between the quotes unescaped, so it must have passed
  // mount_text.
  return fmt::format(
      "[serial]\n"
      "serial1 = modem listenport:0\n"
      "\n"
      "[dos]\n"
      "xms = true\n"
      "ems = true\n"
      "umb = true\n"
      "\n"
      "[autoexec]\n"
      "mount x \"{}\"\n"
      "x:\n"
      "cd \\ZOR\n"
      "{}\n"
      "exit\n",
      mount_path, setup ? "ZORSETUP" : "call ZORRUN");
}

// The game folder's text for the mount line; refused when it would end the quotes or the line.
Result<std::string> mount_text(const platform::Path& game) {
  std::string text = platform::display(game);
  // Text after a line break would become a command of its own in [autoexec]. The text checked here
  // is the one returned, so nothing unchecked reaches the script.
  if (text.find_first_of("\"\r\n") != std::string::npos)
    return fail(fmt::format(
        "DOSBox can't use a data folder whose path holds a double quote or a line break ({}). "
        "Set ZOR_DATA to another folder.",
        text));
  return text;
}

struct ClassicPicture {
  std::string_view output;
  std::string_view scaler;
  std::string_view aspect;
  bool scaled_window;  // else the window is the scaler's picture ("original")
};

// The nearest classic settings to the three picture modes (see the module notes).
ClassicPicture classic_picture(Picture picture) {
  // Only PixelPerfect turns aspect correction off and leaves the window at the scaler's size; the
  // other two get a 4:3 window from classic_window_size.
  switch (picture) {
    case Picture::PixelPerfect:
      return {"surface", "normal2x", "false", false};
    case Picture::Crt:
      return {"opengl", "tv2x", "true", true};
    case Picture::Sharp:
      break;
  }
  return {"opengl", "normal2x", "true", true};
}

std::string classic_config(const Settings& settings, std::string_view mount, bool setup,
                           std::optional<ScreenRoom> screen) {
  const ClassicPicture picture = classic_picture(settings.picture);
  // The values fill the placeholders by position: aspect comes before scaler here, the other way
  // round from ClassicPicture.
  return fmt::format(
      "[sdl]\n"
      "fullscreen = {}\n"
      "fullresolution = desktop\n"
      "windowresolution = {}\n"
      "output = {}\n"
      "autolock = false\n"
      "\n"
      "[dosbox]\n"
      "machine = ega\n"
      "memsize = 16\n"
      "\n"
      "[render]\n"
      "aspect = {}\n"
      "scaler = {}\n"
      "\n"
      "[cpu]\n"
      "core = normal\n"
      "cputype = 386\n"
      "cycles = fixed 8000\n"
      "\n"
      "{}",
      settings.fullscreen ? "true" : "false",
      picture.scaled_window ? classic_window_size(screen) : std::string("original"), picture.output, picture.aspect,
      picture.scaler, modem_dos_and_start_up(mount, setup));
}

// Staging's log lines begin with a time stamp: "2027-01-03 12:03:39.352 | MOUNT: ...".
std::string_view without_time_stamp(std::string_view line) {
  constexpr std::string_view BAR = " | ";
  const auto at = line.find(BAR);
  // A stamp of the form above is 23 characters long, so its bar lies well below 32; a bar further
  // on belongs to the message.
  if (at == std::string_view::npos || at >= 32) return line;
  // "MOUNT: a | b" has its bar at 8 but letters before it, so the line is kept whole.
  if (line.substr(0, at).find_first_not_of("0123456789-:. ") != std::string_view::npos) return line;
  return line.substr(at + BAR.size());
}

std::string_view trimmed_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  return line;
}

std::optional<std::string> staging_failure(std::string_view log) {
  constexpr std::string_view FAILURES[] = {"CONFIG: Can't open custom config file", "MOUNT:", "ABORT:"};
  for (std::size_t start = 0; start < log.size();) {
    // A last line without LF gives npos, which min turns into the log's size; start then passes
    // the end and the loop stops.
    const std::size_t end = std::min(log.find('\n', start), log.size());
    const std::string_view line = trimmed_end(without_time_stamp(log.substr(start, end - start)));
    // The earliest matching line in the log wins, whatever the order of FAILURES.
    for (const std::string_view failure : FAILURES)
      if (line.starts_with(failure)) return std::string(line);
    start = end + 1;
  }
  return std::nullopt;
}

// Reads the log backwards from its end, so an "Exit to error:" further up than the last four lines
// with text is not reported.
std::optional<std::string> classic_failure(std::string_view log) {
  // A line or two of its shutdown may follow the reason.
  constexpr int LAST_LINES = 4;
  int seen = 0;
  std::size_t end = log.size();
  // The test for end > 0 also keeps end - 1 from wrapping round when the log starts with a line
  // break.
  while (end > 0 && seen < LAST_LINES) {
    const std::size_t start = log.find_last_of('\n', end - 1);
    const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    const std::string_view line = trimmed_end(log.substr(from, end - from));
    // Blank lines don't count towards the limit, among them the empty piece behind a final LF.
    if (!line.empty()) {
      ++seen;
      if (const auto at = line.find("Exit to error:"); at != std::string_view::npos) return std::string(line.substr(at));
    }
    if (start == std::string_view::npos) break;
    end = start;
  }
  return std::nullopt;
}

}  // namespace

DosboxDialect dialect_from_version_text(std::string_view text) {
  const std::string t = lower(text);
  // Staging is looked for first, and a text that names it never reaches the classic test: without
  // a readable version it gets the default, Staging 0.83.
  if (const auto staging = t.find("staging"); staging != std::string::npos) {
    if (const auto at = t.find("version", staging); at != std::string::npos)
      if (auto v = version_at(t, at + 7)) return {DosboxDialect::Kind::Staging, v->first, v->second};
    return {};
  }
  // "DOSBox version 0.74-3" is read from 14 characters on and gives Classic 0.74. A higher
  // version, or a text of another form, falls through to the default.
  if (const auto at = t.find("dosbox version"); at != std::string::npos)
    if (auto v = version_at(t, at + 14); v && v->first == 0 && v->second <= 74)
      return {DosboxDialect::Kind::Classic, v->first, v->second};
  return {};
}

// Blocks until the program ends, the limit passes or a stop is asked for. The scratch folder is
// deleted with all it holds, so it must be one that nothing else uses. No value means there was no
// answer; an answer that can't be recognised still gives the default dialect.
std::optional<DosboxDialect> probe_dialect(const platform::Path& program, const std::vector<platform::OsString>& lead,
                                           const platform::Path& scratch, const platform::Path& working_dir,
                                           std::chrono::milliseconds limit, StopToken stop) {
  (void)platform::remove_tree(scratch);  // a killed launcher's leftover; what stays is overwritten below
  if (!platform::create_folders(scratch)) return std::nullopt;
  const platform::Path output = scratch / "version.txt";
  std::optional<std::string> said;
  {
    // The log, the streams and the process live in a block of their own, so they are gone before
    // the folder with the output file is removed.
    auto log = platform::ChildLog::create(output);
    if (!log) return std::nullopt;
    auto streams = platform::ChildStreams::into(*log);
    if (!streams) return std::nullopt;
    std::vector<platform::OsString> args = lead;
    args.push_back(platform::os_from_utf8("--noprimaryconf"));
    args.push_back(platform::os_from_utf8("--version"));
    platform::StartOptions options;
    options.own_group = true;
    // Staging makes its configuration folder even with --noprimaryconf: let it make it here.
    options.env.emplace_back("XDG_CONFIG_HOME", (scratch / "config").native());
    auto process = platform::Process::start(program, args, working_dir, *streams, options);
    if (process) {
      const auto give_up = std::chrono::steady_clock::now() + limit;
      // The pauses grow 1, 2, 4, 8, 16 and then 20 ms: a quick program is noticed soon, and a stop
      // request waits for one short pause at most. The program's end is tested before the limit,
      // so an answer that is there just in time still counts.
      for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(20))) {
        auto ended = process->has_ended();
        if (!ended) break;
        if (*ended) {
          // A file that can't be read counts as empty, which is treated as no answer below.
          said = platform::read_file(output).value_or("");
          break;
        }
        if (std::chrono::steady_clock::now() >= give_up || stop.stop_requested()) {
          process->stop();
          break;
        }
        std::this_thread::sleep_for(pause);
      }
    }
  }
  (void)platform::remove_tree(scratch);  // clean-up; the next probe removes what stays
  if (!said || said->find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return dialect_from_version_text(*said);
}

DialectProbe ask_dialect(RuntimePaths runtime, platform::Path data_dir, std::chrono::milliseconds limit,
                         StopToken stop) {
  DialectProbe probe;
  probe.program = runtime.emulator;
  // The stamp is taken before the program runs. If the file is replaced during the probe, the
  // stamp describes the old one and dialect_known asks for a new probe.
  if (auto stamp = platform::file_stamp(runtime.emulator)) probe.stamp = *stamp;
  probe.answer = probe_dialect(runtime.emulator, emulator_lead_args(runtime, data_dir), data_dir / "dosbox-probe",
                               data_dir, limit, std::move(stop));
  return probe;
}

// A dialect without a stamp holds for good. With one, the file is looked at on every call, and a
// program that has changed or can't be read makes the dialect unknown.
bool dialect_known(const RuntimePaths& runtime) {
  if (!runtime.dialect) return false;
  if (!runtime.dialect_stamp) return true;
  const auto now = platform::file_stamp(runtime.emulator);
  return now && *now == *runtime.dialect_stamp;
}

// The answer is recorded only if the runtime still names the program that was asked and its stamp
// could be read. The caller gets a dialect either way; the default given for a failed probe is not
// recorded, so a later start can ask again.
DosboxDialect take_dialect_probe(RuntimePaths& runtime, const DialectProbe& probe) {
  if (probe.program == runtime.emulator && probe.answer && probe.stamp) {
    runtime.dialect = probe.answer;
    runtime.dialect_stamp = probe.stamp;
  }
  return probe.answer.value_or(DosboxDialect{});
}

Result<std::string> emulator_config(const Settings& settings, const platform::Path& game, bool setup) {
  auto mount = mount_text(game);
  if (!mount) return mount;
  const PictureValues picture = picture_values(settings.picture);
  // The keys are those of Staging 0.83. dialect_config finds some of them by their exact text at
  // the start of a line, "window_size = " for example, so a change of name or spacing here must be
  // made there too.
  return fmt::format(
      "[sdl]\n"
      "fullscreen = {}\n"
      "window_size = large\n"
      "\n"
      "[render]\n"
      "aspect = auto\n"
      "integer_scaling = {}\n"
      "shader = {}\n"
      "\n"
      "[dosbox]\n"
      "machine = ega\n"
      "memsize = 16\n"
      "\n"
      "[cpu]\n"
      "core = normal\n"
      "cputype = 386\n"
      "cpu_cycles = 8000\n"
      "\n"
      "[mouse]\n"
      "mouse_capture = nomouse\n"
      "\n"
      "{}",
      settings.fullscreen ? "true" : "false", picture.integer_scaling, picture.shader,
      modem_dos_and_start_up(*mount, setup));
}

std::string classic_window_size(std::optional<ScreenRoom> screen) {
  constexpr int WIDEST = 1280;
  constexpr int NARROWEST = 320;
  int width = WIDEST;
  // Dividing the height by 3 first keeps the result inside the screen: 1000 x 700 gives 233 * 4 =
  // 932, so the window is 932x699. On 1920 x 1080 the limit of 1280 decides and gives 1280x960,
  // the size used when the screen is unknown.
  if (screen) {
    // Whole multiples of 4 keep the height a whole 3/4 of the width.
    width = std::min({WIDEST, screen->width, screen->height / 3 * 4}) / 4 * 4;
    // The floor wins over the screen: even a tiny or zero size gives 320x240.
    width = std::max(width, NARROWEST);
  }
  return fmt::format("{}x{}", width, width / 4 * 3);
}

Result<std::string> dialect_config(const DosboxDialect& dialect, const Settings& settings, const platform::Path& game,
                                   bool setup, std::optional<ScreenRoom> screen) {
  if (dialect.kind == DosboxDialect::Kind::Classic) {
    auto mount = mount_text(game);
    if (!mount) return mount;
    return classic_config(settings, *mount, setup, screen);
  }
  auto text = emulator_config(settings, game, setup);
  if (!text) return text;
  // Pairs compare the major number first, so 1.0 counts as newer than 0.83. Release 0.82 gets the
  // older window and shader keys but keeps cpu_cycles; 0.81 also gets "cycles = fixed 8000".
  const std::pair release{dialect.major, dialect.minor};
  if (release < std::pair{0, 83}) {
    rename_key(*text, "window_size = ", "windowresolution = ");
    rename_key(*text, "shader = ", "glshader = ");
  }
  if (release < std::pair{0, 82}) rename_key(*text, "cpu_cycles = ", "cycles = fixed ");
  return text;
}

// Each kind has its own file name, so the configuration of one doesn't overwrite the other's.
platform::Path dialect_config_path(const DosboxDialect& dialect, const platform::Path& data_dir) {
  return data_dir / (dialect.kind == DosboxDialect::Kind::Classic ? "zor-classic.conf" : "zor.conf");
}

std::vector<platform::OsString> dialect_args(const DosboxDialect& dialect, const platform::Path& config) {
  if (dialect.kind == DosboxDialect::Kind::Classic) return {platform::os_from_utf8("-conf"), config.native()};
  // The first two options keep the player's own Staging configuration and one lying in the working
  // folder from mixing with this one.
  return {platform::os_from_utf8("--noprimaryconf"), platform::os_from_utf8("--nolocalconf"),
          platform::os_from_utf8("--conf"),          config.native(),
          platform::os_from_utf8("--set"),           platform::os_from_utf8("startup_verbosity=quiet")};
}

bool dosbox_takes(const platform::Path& path) {
  const std::string text = platform::display(path);
  // Bytes of non-ASCII characters fail whether char is signed (negative) or not (above 0x7e).
  return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7e && c != '"' && c != '%'; });
}

// Tries three ways in turn: full paths when the data folder or its short form is readable for
// DOSBox, then paths relative to the program's folder, then bare names with the data folder as
// working folder. Relative results are only right when DOSBox is started in the returned working
// folder.
DosboxPaths dosbox_paths(const platform::Path& program, const platform::Path& data_dir, const platform::Path& config_name,
                         ShortPath short_path) {
  const auto short_taken = [&](const platform::Path& path) -> std::optional<platform::Path> {
    if (auto short_form = short_path(path); short_form && dosbox_takes(*short_form)) return short_form;
    return std::nullopt;
  };
  const std::optional<platform::Path> data = dosbox_takes(data_dir) ? data_dir : short_taken(data_dir);
  const bool program_taken = dosbox_takes(program);
  const std::optional<platform::Path> short_program = program_taken ? std::nullopt : short_taken(program);
  // Without a usable short form the program keeps its own path.
  const platform::Path given = short_program.value_or(program);
  // A program named from the launcher's working folder would be another one from its own.
  const bool own_folder = !program_taken && program.has_root_directory();
  const platform::Path program_dir = given.parent_path();
  // The names below the data folder are the launcher's own, which DOSBox takes.
  if (data) return {given, *data / config_name, *data / "game", own_folder ? program_dir : data_dir};
  // With the program in /home/ü/zor/app/1/dosbox and the data in /home/ü/zor, the configuration
  // becomes "../../../zor.conf" and the game "../../../game", so the unreadable part is in
  // neither.
  if (own_folder) {
    // The data folder seen from the program's: "../../.." from the DOSBox the payload carries.
    // Empty on another drive; a way through folders DOSBox cannot read is refused below.
    const platform::Path up = data_dir.lexically_normal().lexically_relative(program.parent_path().lexically_normal());
    const platform::Path config = (up / config_name).lexically_normal();
    if (!up.empty() && dosbox_takes(config)) return {given, config, (up / "game").lexically_normal(), program_dir};
  }
  return {given, config_name, "game", data_dir};
}

Result<DosboxStart> dosbox_start(const DosboxDialect& dialect, const Settings& settings, const platform::Path& program,
                                 const platform::Path& data_dir, bool setup, std::optional<ScreenRoom> screen,
                                 ShortPath short_path) {
  // The launcher gets the full path for writing the file, while the arguments name the same file
  // as DOSBox sees it from the working folder.
  const platform::Path config_file = dialect_config_path(dialect, data_dir);
  const DosboxPaths paths = dosbox_paths(program, data_dir, config_file.filename(), short_path);
  auto config = dialect_config(dialect, settings, paths.game, setup, screen);
  if (!config) return fail(config.error());
  return DosboxStart{config_file, std::move(*config), paths.program, dialect_args(dialect, paths.config),
                     paths.working_dir};
}

std::optional<std::string> dosbox_failure(const DosboxDialect& dialect, std::string_view log) {
  return dialect.kind == DosboxDialect::Kind::Classic ? classic_failure(log) : staging_failure(log);
}

}  // namespace zor
