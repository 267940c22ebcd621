#pragma once
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace zor {

// The runtime archive and its id (first 12 hex digits of the archive's MD5).
struct PayloadArchive {
  std::span<const unsigned char> bytes;
  std::string_view id;
};

// The archive linked into this program at build time.
PayloadArchive embedded_payload();

struct RuntimePaths {
  platform::Path emulator;   // the DOSBox program
  platform::Path files;      // the folder holding ZOR.COM, ZORSETUP.COM and HALL.DAX
};
// Either both paths or the message the main screen shows in place of the play controls.
using Runtime = Result<RuntimePaths>;

// The unpacked payload folder "app/<id>", unpacking it first when its marker is missing.
Result<platform::Path> ensure_unpacked(const platform::Path& data_dir, const PayloadArchive& payload);

// The two paths (ZOR_DOSBOX and ZOR_FILES replace them) or a message.
Runtime resolve_runtime_paths(const platform::Path& data_dir, const PayloadArchive& payload);

// False for entry names that could leave the folder they are unpacked into or that Windows
// cannot create: absolute names, drive letters, "..", reserved device names.
bool is_safe_entry_name(std::string_view name);

}  // namespace zor
