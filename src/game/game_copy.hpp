#pragma once
#include <algorithm>
#include <array>
#include <string_view>

#include "core/data_folder.hpp"
#include "platform/platform.hpp"

namespace zor {

// The 29 files a 2.22 copy must hold, in the order messages list them. (There is no ECL4.DAX.)
inline constexpr std::array<std::string_view, 29> REQUIRED_FILES = {
    "GAME.EXE",   "8X8D.DAX",   "BACK.DAX",    "BODY.DAX",   "CBODY.DAX",   "CHEAD.DAX",
    "COMSPR.DAX", "CPIC.DAX",   "DUNGCOM.DAX", "ECL0.DAX",   "ECL1.DAX",    "ECL2.DAX",
    "ECL3.DAX",   "ECL5.DAX",   "GEO.DAX",     "HEAD.DAX",   "ITEM.DAX",    "MONCHA.DAX",
    "MONCHR.DAX", "MONITM.DAX", "MONSPC.DAX",  "PIC.DAX",    "RANDCOM.DAX", "SKY.DAX",
    "SPRIT.DAX",  "SUPPORT.DAX", "TITLE.DAX",  "WALLDEF.DAX", "WILDCOM.DAX"};

// Taken when present, never checked; supplied when missing.
inline constexpr std::string_view DISK1_NAME = "DISK.1";
inline constexpr std::string_view DISK1_DEFAULT = "1\r\n\x1A";

// What a stored copy holds: the required files in table order, then DISK.1.
inline constexpr auto STORED_FILES = [] {
  std::array<std::string_view, REQUIRED_FILES.size() + 1> names{};
  std::ranges::copy(REQUIRED_FILES, names.begin());
  names.back() = DISK1_NAME;
  return names;
}();

// True when "original" holds every stored file, DISK.1 too, as a file (links count as their
// target): only then can the game folder be made whole from it.
bool game_copy_present(const platform::Path& data_dir);

}  // namespace zor
