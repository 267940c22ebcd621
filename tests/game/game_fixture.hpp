#pragma once
// A data folder, settings and a runtime payload folder for the game operations, all in a fresh
// temporary folder. The payload's DOS programs are this fixture's own small files.
#include <gtest/gtest.h>

#include <string>

#include "game/game_context.hpp"
#include "game/file_set.hpp"
#include "core/status.hpp"
#include "support/temp_dir.hpp"
#include "synthetic_copy.hpp"

namespace zor {

// Readable failures for status lines.
inline void PrintTo(const StatusMessage& m, std::ostream* os) {
  *os << (m.is_error ? "error: \"" : "ok: \"") << m.text << '"';
}

}  // namespace zor

namespace zor::test {

class GameFixture : public ::testing::Test {
 protected:
  // data_name is the data folder's name below the temporary folder (spaces, quotes, letters
  // beyond ASCII...).
  explicit GameFixture(std::string_view data_name = "data");

  GameContext game() { return GameContext{data_dir, settings, runtime}; }
  // Runs a game operation as the launcher does: the DOS programs it put in place go into
  // `settings` and the settings file.
  template <class Operation>
  auto operate(Operation operation) {
    GameContext g = game();
    auto outcome = operation(g);
    if (g.placed) {
      record_dos_programs(settings, *g.placed);
      EXPECT_TRUE(save_settings(data_dir, settings));
    }
    return outcome;
  }
  platform::Path game_folder() const;
  platform::Path original_folder() const;
  // A synthetic copy written as a folder below the temporary folder; returns that folder.
  platform::Path copy_folder(const FileSet& files, std::string_view name = "copy");
  // The launcher copy of a DOS program, as the payload holds it.
  static std::string launcher_copy(std::string_view name) { return std::string(name) + " of the launcher\r\n"; }

  TempDir temp;
  platform::Path data_dir;
  Settings settings;
  Runtime runtime;
};

}  // namespace zor::test
