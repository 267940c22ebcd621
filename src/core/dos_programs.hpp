#pragma once
// The project's DOS programs that travel in the runtime payload and run in the game folder.
#include <array>
#include <string_view>

namespace zor {

// The version of the DOS programs this launcher carries. An installed Hall-program update with a
// newer version is not replaced by a plain preparation of the game folder.
inline constexpr std::string_view BUILTIN_DOS_VERSION = "1.5.0-0fd5254";

// In the order they are handled.
inline constexpr std::array<std::string_view, 3> DOS_PROGRAMS = {"ZOR.COM", "ZORSETUP.COM", "HALL.DAX"};

}  // namespace zor
