#pragma once
#include <map>
#include <string>
#include <string_view>

#include "core/build_constants.hpp"
#include "platform/platform.hpp"

namespace zor {

enum class Picture { Sharp, PixelPerfect, Crt };

struct Settings {
  Picture picture = Picture::Sharp;
  bool fullscreen = true;
  std::string server = std::string(DEFAULT_SERVER);
  // Sorted by byte order of the file names, which is how the file lists them.
  std::map<std::string, std::string> installed;
  std::string dos_version;
  std::string launcher_version;

  bool operator==(const Settings&) const = default;
};

// The DOS programs in the game folder as last put there (each file's MD5, and the release): what a
// game or update operation hands back for the launcher to record in the settings.
struct DosPrograms {
  std::map<std::string, std::string> installed;
  std::string dos_version;

  bool operator==(const DosPrograms&) const = default;
};

// The settings' record of the DOS programs becomes `placed`.
void record_dos_programs(Settings& settings, const DosPrograms& placed);

std::string_view picture_name(Picture picture);

// Any bytes give a record: a file that breaks a rule gives the defaults, nothing of it survives.
Settings parse_settings(std::string_view text);
// The fixed pretty-printed form, byte for byte.
std::string format_settings(const Settings& settings);

// "settings.json" in the data folder. Loading never fails; saving gives the system error text.
Settings load_settings(const platform::Path& data_dir);
[[nodiscard]] Status save_settings(const platform::Path& data_dir, const Settings& settings);

}  // namespace zor
