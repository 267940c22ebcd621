#pragma once
// Reads a Windows shortcut back through the shell's own link object, the way Explorer does:
// what the tests check of the shortcuts the launcher makes.
#include <filesystem>
#include <string>

#include "platform/result.hpp"

namespace zor::test {

struct ShortcutFile {
  std::wstring target;
  std::wstring working_dir;
};

// The shortcut's target and working folder, or why it cannot be read.
Result<ShortcutFile> read_shortcut(const std::filesystem::path& file);

}  // namespace zor::test
