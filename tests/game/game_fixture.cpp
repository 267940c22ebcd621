/*
 * Builds the surroundings of a game operation in one temporary folder: the data folder, and a
 * payload folder whose small files stand for the DOS programs.
 */
#include "game_fixture.hpp"

#include "core/dos_programs.hpp"
#include "game/game_copy.hpp"

namespace zor::test {

// temp is declared before data_dir in the class, so it exists when data_dir's path is built from
// it.
GameFixture::GameFixture(std::string_view data_name) : temp("game"), data_dir(temp / data_name) {
  std::filesystem::create_directories(data_dir);
  const platform::Path files = temp / "payload files";
  for (auto name : DOS_PROGRAMS) write(files / platform::path_from_utf8(name), launcher_copy(name));
  runtime = RuntimePaths{sibling_program("zor_fake_dosbox"), files};
  runtime->dialect = DosboxDialect{};  // the stand-in speaks as Staging does
}

platform::Path GameFixture::game_folder() const { return game_dir(data_dir); }
platform::Path GameFixture::original_folder() const { return original_dir(data_dir); }

// A failed write is reported as a test failure, but the path is still returned, because
// EXPECT_TRUE does not stop the caller.
platform::Path GameFixture::copy_folder(const FileSet& files, std::string_view name) {
  const platform::Path folder = temp / name;
  EXPECT_TRUE(tools::write_copy_folder(files, folder).has_value());
  return folder;
}

}  // namespace zor::test
