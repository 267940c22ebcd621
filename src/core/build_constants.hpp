#pragma once
// Compiled in from the build settings; nothing at run time changes them. The values set by the
// build live in build_constants.cpp (generated), so changing one recompiles that file alone.
#include <string_view>

namespace zor {

extern const std::string_view LAUNCHER_VERSION;
// Host name of the project's web site, shown to players.
extern const std::string_view SITE;
// Base address of the update server unless ZOR_UPDATE_BASE names another.
extern const std::string_view UPDATE_BASE;
// The game server the Hall program dials when the player set none: host name and port 5000.
extern const std::string_view DEFAULT_SERVER;

#ifdef _WIN32
// "windows" or "linux": the update client's user agent and the release files it asks for.
inline constexpr std::string_view PLATFORM_NAME = "windows";
// ".exe" on Windows; program files on Linux carry no ending.
inline constexpr std::string_view EXE_SUFFIX = ".exe";
#else
inline constexpr std::string_view PLATFORM_NAME = "linux";
inline constexpr std::string_view EXE_SUFFIX = "";
#endif

inline constexpr std::string_view DATA_FOLDER_NAME = "ZOR Ascendra";
// The installed program's file name, less EXE_SUFFIX.
inline constexpr std::string_view INSTALLED_PROGRAM_NAME = "ZOR Ascendra";
// The window's title and the shortcuts' name.
inline constexpr std::string_view APP_NAME = "Grimholt Ascendra";
// The desktop's id for the program: window class, shortcut and icon file names.
inline constexpr std::string_view APP_ID = "zor-ascendra";

}  // namespace zor
