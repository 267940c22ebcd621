#include "game/dosbox_dialect.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <thread>

#include "game/emulator.hpp"
#include "platform/process.hpp"

namespace zor {
namespace {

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
  if (ec != std::errc() || p == end || *p != '.') return std::nullopt;
  auto [q, ec2] = std::from_chars(p + 1, end, minor);
  if (ec2 != std::errc() || q == p + 1) return std::nullopt;
  return std::pair{major, minor};
}

// Replaces the key of every line that starts with `from`.
void rename_key(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    if (at == 0 || text[at - 1] == '\n') text.replace(at, from.size(), to);
  }
}

struct ClassicPicture {
  std::string_view output;
  std::string_view scaler;
  std::string_view aspect;
  std::string_view window;
};

// The nearest classic settings to the three picture modes (see the module notes).
ClassicPicture classic_picture(Picture picture) {
  switch (picture) {
    case Picture::PixelPerfect:
      return {"surface", "normal2x", "false", "original"};
    case Picture::Crt:
      return {"opengl", "tv2x", "true", "1280x960"};
    case Picture::Sharp:
      break;
  }
  return {"opengl", "normal2x", "true", "1280x960"};
}

std::string classic_config(const Settings& settings, std::string_view mount_path, bool setup) {
  const ClassicPicture picture = classic_picture(settings.picture);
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
      settings.fullscreen ? "true" : "false", picture.window, picture.output, picture.aspect, picture.scaler,
      modem_dos_and_start_up(mount_path, setup));
}

}  // namespace

DosboxDialect dialect_from_version_text(std::string_view text) {
  const std::string t = lower(text);
  if (const auto staging = t.find("staging"); staging != std::string::npos) {
    if (const auto at = t.find("version", staging); at != std::string::npos)
      if (auto v = version_at(t, at + 7)) return {DosboxDialect::Kind::Staging, v->first, v->second};
    return {};
  }
  if (const auto at = t.find("dosbox version"); at != std::string::npos)
    if (auto v = version_at(t, at + 14); v && v->first == 0 && v->second <= 74)
      return {DosboxDialect::Kind::Classic, v->first, v->second};
  return {};
}

bool uses_old_staging_keys(const DosboxDialect& dialect) {
  return dialect.kind == DosboxDialect::Kind::Staging && std::pair{dialect.major, dialect.minor} < std::pair{0, 83};
}

DosboxDialect probe_dialect(const RuntimePaths& runtime, const platform::Path& scratch,
                            const platform::Path& working_dir, std::chrono::milliseconds limit) {
  auto log = platform::ChildLog::create(scratch);
  if (!log) return {};
  auto streams = platform::ChildStreams::into(*log);
  if (!streams) return {};
  std::vector<platform::OsString> args = runtime.emulator_lead;
  args.push_back(platform::os_from_utf8("--version"));
  auto process = platform::Process::start(runtime.emulator, args, working_dir, *streams);
  if (!process) return {};
  const auto give_up = std::chrono::steady_clock::now() + limit;
  for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(20))) {
    auto ended = process->has_ended();
    if (!ended) return {};
    if (*ended) break;
    if (std::chrono::steady_clock::now() >= give_up) {
      process->stop();
      return {};
    }
    std::this_thread::sleep_for(pause);
  }
  return dialect_from_version_text(platform::read_file(scratch).value_or(""));
}

Result<std::string> dialect_config(const DosboxDialect& dialect, const Settings& settings,
                                   const platform::Path& game_root, bool setup) {
  auto text = emulator_config(settings, game_root, setup);
  if (!text) return text;
  if (dialect.kind == DosboxDialect::Kind::Classic)
    return classic_config(settings, platform::display(game_root), setup);
  if (uses_old_staging_keys(dialect)) {
    rename_key(*text, "window_size = ", "windowresolution = ");
    rename_key(*text, "shader = ", "glshader = ");
    rename_key(*text, "cpu_cycles = ", "cycles = fixed ");
  }
  return text;
}

platform::Path dialect_config_path(const DosboxDialect& dialect, const platform::Path& data_dir) {
  return data_dir / (dialect.kind == DosboxDialect::Kind::Classic ? "zor-classic.conf" : "zor.conf");
}

std::vector<platform::OsString> dialect_args(const DosboxDialect& dialect, const platform::Path& config_path) {
  if (dialect.kind == DosboxDialect::Kind::Classic) return {platform::os_from_utf8("-conf"), config_path.native()};
  return {platform::os_from_utf8("--noprimaryconf"), platform::os_from_utf8("--nolocalconf"),
          platform::os_from_utf8("--conf"),          config_path.native(),
          platform::os_from_utf8("--set"),           platform::os_from_utf8("startup_verbosity=quiet")};
}

}  // namespace zor
