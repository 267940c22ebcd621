/*
 * Builds the data folders, payload archive and game copies for the fault tests, and runs the real
 * game operations on them. File contents are fixed texts or come from varied, which depends only
 * on its seed and size, so repeated runs compare equal bytes. The GameFiles constructor writes the
 * launcher's programs and two copies into its own temporary folder. Its import, repair and prepare
 * then go through with_game, which loads the settings, runs the operation and hands the programs
 * it placed to record_in_settings.
 */
#include "fault_fixture.hpp"

#include <gtest/gtest.h>

#include "core/dos_programs.hpp"
#include "game/file_set.hpp"
#include "game/game_copy.hpp"
#include "game/game_folder.hpp"
#include "game/import.hpp"
#include "game/repair.hpp"
#include "core/build_constants.hpp"
#include "core/settings.hpp"
#include "support/zip_builder.hpp"
#include "synthetic_copy.hpp"

namespace zor::test {

namespace {

// Bytes that differ along the whole file, so a cut anywhere shows.
std::string varied(std::string_view seed, std::size_t size) {
  std::string out(size, '\0');
  unsigned state = 2166136261u;
  // Unsigned arithmetic wraps by definition, so the same seed gives the same bytes on each
  // platform with a 32-bit unsigned.
  for (char c : seed) state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
  for (auto& c : out) {
    state = state * 1103515245u + 12345u;
    // The byte is taken from bits 16 to 23, because the lowest bits of such a generator repeat
    // after a short cycle.
    c = static_cast<char>(state >> 16);
  }
  return out;
}

}  // namespace

const std::vector<PayloadEntry>& payload_entries() {
  // Built on the first call and kept, so the returned reference stays valid and test_payload packs
  // the same list that callers see.
  static const std::vector<PayloadEntry> entries = [] {
    const std::string dosbox = "dosbox/dosbox" + std::string(EXE_SUFFIX);
    return std::vector<PayloadEntry>{
        {"dosbox/", ""},
        {dosbox, varied(dosbox, 300000)},
        {"dosbox/README.txt", "DOSBox, the emulator\n"},
        {"dosbox/resources/", ""},
        {"dosbox/resources/freedos-cpi/", ""},
        {"dosbox/resources/freedos-cpi/ega.cpx", varied("ega", 20000)},
        {"files/", ""},
        {"files/ZORSETUP.COM", varied("setup", 6963)},
        {"files/ZOR.COM", varied("hall", 19771)},
        {"files/HALL.DAX", varied("data", 37894)},
    };
  }();
  return entries;
}

PayloadArchive test_payload(std::string_view id) {
  // The returned archive only points at these bytes through a span, so the string has to be static
  // to outlive the call.
  static const std::string zip = [] {
    ZipBuilder builder;
    for (const auto& entry : payload_entries()) {
      if (entry.is_folder())
        builder.folder(entry.name);
      else
        builder.file(entry.name, entry.content);
    }
    return builder.build();
  }();
  return {std::span(reinterpret_cast<const unsigned char*>(zip.data()), zip.size()), id};
}

void write_player_data(const platform::Path& data_dir) {
  Settings settings;
  settings.launcher_version = std::string(LAUNCHER_VERSION);
  settings.server = "hall.example:5001";
  settings.dos_version = "1.5.0-0fd5254";
  settings.installed = {{"ZOR.COM", "0123456789abcdef0123456789abcdef"}};
  // The folder must exist before the settings are saved into it. A failed ASSERT leaves only this
  // function, and the calling test carries on with the failure recorded.
  ASSERT_TRUE(platform::create_folders(data_dir));
  ASSERT_TRUE(save_settings(data_dir, settings));
  write(data_dir / "game/ZOR/ZOR.COM", "hall");
  write(data_dir / "game/ZOR/ZOR.CFG", "ACCOUNT=mira\r\nPHONE=hall.example:5001\r\n");
  write(data_dir / "game/ZOR/SAVE1.DAT", "a save");
  write(data_dir / "original/GAME.EXE", "game");
  write(data_dir / "update.log", "an earlier problem\n");
}

std::map<std::string, std::string> player_data(const platform::Path& data_dir) {
  auto all = snapshot(data_dir);
  // The slash in the prefix limits the removal to what lies inside that folder; a neighbour whose
  // name merely begins with "app" stays.
  std::erase_if(all, [](const auto& item) { return item.first.starts_with("app/"); });
  return all;
}

// Both paths are built from dir, which must therefore stay declared before them in the class. The
// checks are EXPECT because a constructor cannot use ASSERT.
GameFiles::GameFiles() : first_copy(dir / "first copy"), second_copy(dir / "second copy") {
  const platform::Path files = dir / "files";
  for (const auto name : DOS_PROGRAMS) write(files / platform::path_from_utf8(name), varied(name, 20000));
  write(dir / "dosbox", "emulator");
  runtime = RuntimePaths{dir / "dosbox", files};
  EXPECT_TRUE(tools::write_copy_folder(tools::make_synthetic_copy({.game_exe_variant = 0, .with_disk1 = false}),
                                       first_copy));
  FileSet second = tools::make_synthetic_copy({.game_exe_variant = 5, .with_disk1 = true});
  // Replaces the synthetic disk content with 30000 bytes, which at 4096 bytes a block takes eight
  // blocks, so a full disk can cut the file partway.
  second[std::string(DISK1_NAME)] = varied("disk", 30000);
  EXPECT_TRUE(tools::write_copy_folder(second, second_copy));
}

void record_in_settings(const platform::Path& data_dir, const std::optional<DosPrograms>& placed) {
  // An operation that placed no programs leaves the settings file untouched.
  if (!placed) return;
  // Loads the file again so that the save changes only the program records and keeps the other
  // settings as they are on disk now.
  Settings settings = load_settings(data_dir);
  record_dos_programs(settings, *placed);
  (void)save_settings(data_dir, settings);  // see the declaration
}

bool GameFiles::copies_accepted() { return check_copy(tools::make_synthetic_copy()).has_value(); }

StatusMessage GameFiles::import(const platform::Path& data_dir, const platform::Path& copy) const {
  // with_game records whatever was placed even if the import then reports an error, so the
  // settings follow the files after a partial failure too.
  return with_game(data_dir, [&](GameContext& game) { return import_game_copy(game, copy); });
}

StatusMessage GameFiles::repair(const platform::Path& data_dir) const {
  return with_game(data_dir, [](GameContext& game) { return repair_game_files(game); });
}

Status GameFiles::prepare(const platform::Path& data_dir, bool forced) const {
  return with_game(data_dir, [&](GameContext& game) { return prepare_game_folder(game, forced); });
}

void GameFiles::add_first_copy(const platform::Path& data_dir) const {
  // The folder is created here because the import is run on a data folder that may not exist yet.
  std::filesystem::create_directories(data_dir);
  const StatusMessage status = import(data_dir, first_copy);
  EXPECT_FALSE(status.is_error) << status.text;
}

bool holds_accepted_copy(const platform::Path& folder) {
  FileSet files;
  for (const auto name : REQUIRED_FILES) {
    auto content = platform::read_file(folder / platform::path_from_utf8(name));
    // A file that cannot be read is left out instead of ending the loop, and check_copy then
    // judges the incomplete set.
    if (content) files[std::string(name)] = std::move(*content);
  }
  return check_copy(files).has_value();
}

}  // namespace zor::test
