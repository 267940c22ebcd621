#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/environment.hpp"
#include "platform/installed_dosbox.hpp"
#include "platform/platform.hpp"

namespace zor {

// The runtime archive and its id (first 12 hex digits of the archive's MD5).
struct PayloadArchive {
  std::span<const unsigned char> bytes;
  std::string_view id;
  // Entries the launcher takes from the unpacked folder; one gone makes the next start unpack
  // again, since no new download of the same build could bring it back.
  std::span<const std::string_view> key_files = {};
};

// The archive linked into this program at build time.
PayloadArchive embedded_payload();

// Which configuration and command line a DOSBox takes: Staging's (with the older key names
// before 0.83) or classic DOSBox 0.74's.
struct DosboxDialect {
  enum class Kind { Staging, Classic };
  Kind kind = Kind::Staging;
  int major = 0;
  int minor = 83;
  bool operator==(const DosboxDialect&) const = default;
};

struct RuntimePaths {
  platform::Path emulator;   // the DOSBox program; empty when none was found
  platform::Path files;      // the folder holding ZOR.COM, ZORSETUP.COM and HALL.DAX
  bool emulator_flatpak = false;  // `emulator` is flatpak, running the DOSBox Staging app
  std::vector<platform::OsString> emulator_lead = {};  // more arguments before DOSBox's own
  // Known without asking (the payload's own), or the program's answer, which holds while the
  // program is the one `dialect_stamp` describes.
  std::optional<DosboxDialect> dialect = {};
  std::optional<platform::FileStamp> dialect_stamp = {};
  std::string emulator_missing = {};  // why no DOSBox was found
  platform::Path unpacked = {};  // the payload folder, where a new lookup starts
  std::optional<platform::OsString> dosbox_named = {};  // ZOR_DOSBOX as the run started
};
// Either both paths or the message the main screen shows in place of the play controls.
using Runtime = Result<RuntimePaths>;

// Called with the name of each step an unpacking reaches; "marked": the work folder holds every
// entry and the marker, and is renamed into place next. Tests hold an unpacking there.
using UnpackProbe = std::function<void(std::string_view step)>;

// The unpacked payload folder "app/<id>", unpacking it first when its marker is missing. Entries
// made on Unix keep their permission bits (less the umask, never set-id or sticky), and their
// symbolic links stay links when they point inside the folder; elsewhere the unpacking fails.
// Launchers started together each unpack into a work folder of their own (`work_folder_name`)
// and all end up with the folder renamed into place first. Work folders of launchers that have
// ended are removed at every start; those of running ones never.
[[nodiscard]] Result<platform::Path> ensure_unpacked(const platform::Path& data_dir, const PayloadArchive& payload,
                                                     const UnpackProbe& probe = {});

// "<id>.tmp-<pid>" in "app": where the launcher with that process id unpacks.
std::string work_folder_name(std::string_view id, std::uint32_t pid);
// The process id in a work folder's name; none for other names.
std::optional<std::uint32_t> work_folder_owner(std::string_view name);

// The paths (ZOR_DOSBOX and ZOR_FILES replace them), or a message when unpacking failed.
[[nodiscard]] Runtime resolve_runtime_paths(const platform::Path& data_dir, const PayloadArchive& payload,
                                            const Environment& env);

// Finds DOSBox: `dosbox_named` (ZOR_DOSBOX), else the one the payload carries, else one the
// player installed. Sets the emulator fields of `paths` (the message when none is found);
// starts nothing. On Windows any program found is the payload's DOSBox Staging or stands for it.
void find_emulator(RuntimePaths& paths);

// The arguments that come before DOSBox's own: a Flatpak's, made from the data folder as it is
// at that moment, then `emulator_lead`.
std::vector<platform::OsString> emulator_lead_args(const RuntimePaths& paths, const platform::Path& data_dir);

// False for entry names that could leave the folder they are unpacked into or that Windows
// cannot create: absolute names, drive letters, "..", reserved device names.
bool is_safe_entry_name(std::string_view name);

// Whether a symbolic link entry's target stays inside the unpacked folder: relative, ".."
// only at its start and no higher than the link's folder, then plain names ("x.so.1.10" and
// "../doc/x" of "dosbox/lib/x.so.1" are fine, "../../etc" of "dosbox/x" and "/usr/lib" are not).
// `link_name` is a name that passed is_safe_entry_name.
bool is_safe_link_target(std::string_view link_name, std::string_view target);

}  // namespace zor
