#include <gtest/gtest.h>

#include <algorithm>
#include <fmt/format.h>
#include <functional>

#include "fault_fixture.hpp"
#include "game/game_copy.hpp"
#include "core/data_folder.hpp"
#include "app/launcher.hpp"
#include "app/self_install.hpp"
#include "game/copy_readers.hpp"
#include "support/private_mounts.hpp"
#include "support/starter.hpp"
#include "update/hall_install.hpp"
#include "update/self_update.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::Tree;

constexpr std::string_view NO_SPACE = "(os error 28)";

// One action run on a data folder that has only so much room left.
struct FullDiskCase {
  std::string name;
  std::function<void(const platform::Path& data)> set_up;
  std::function<Outcome(const platform::Path& data)> act;
  // Folders and staged files that a failed attempt may leave half-written and the next one
  // replaces.
  std::vector<std::string> scratch;
  // What else the player must still have after a failure.
  std::function<void(const platform::Path& data)> still_usable;
};

bool is_scratch(const FullDiskCase& c, std::string_view name) {
  return std::ranges::any_of(c.scratch, [&](const std::string& prefix) { return name.starts_with(prefix); });
}

// After a failure every file holds its old content or the content the successful action
// gives it, never a part of either; nothing the action would keep is gone.
void expect_whole(const FullDiskCase& c, const Tree& before, const Tree& after, const Tree& now) {
  for (const auto& [name, content] : now) {
    if (is_scratch(c, name)) continue;
    const auto old = before.find(name);
    const auto fresh = after.find(name);
    EXPECT_TRUE((old != before.end() && old->second == content) || (fresh != after.end() && fresh->second == content))
        << name << " (" << content.size() << " bytes) holds neither its old nor its new content";
  }
  for (const auto& [name, content] : before)
    EXPECT_TRUE(now.contains(name) || !after.contains(name)) << name << " is gone";
}

// Runs the action with more and more room, from none up to enough. Each failure must name the
// full disk and leave every file whole; with room again the same action must go through and
// give what it gives on a roomy disk.
void sweep(const FullDiskCase& c, std::uint64_t step) {
  test::SmallFileSystem disk(24 << 20);
  // Each attempt starts from a copy of one prepared folder on the same disk.
  const platform::Path start = disk / "start";
  const platform::Path data = disk / "data";
  const auto fresh_data = [&] {
    ASSERT_TRUE(platform::remove_tree(data));
    fs::copy(start, data, fs::copy_options::recursive);
  };
  c.set_up(start);
  const Tree before = test::snapshot(start);
  fresh_data();
  ASSERT_EQ(c.act(data), std::nullopt) << "with room to spare";
  const Tree after = test::snapshot(data);

  for (std::uint64_t room = 0;; room += step) {
    SCOPED_TRACE(fmt::format("{}: {} bytes free", c.name, room));
    ASSERT_LT(room, std::uint64_t{8} << 20) << "never went through";
    fresh_data();
    disk.leave_free(room);
    const Outcome outcome = c.act(data);
    disk.unfill();
    ASSERT_TRUE(outcome || room > 0) << "a full disk did not stop the action";
    if (!outcome) {
      EXPECT_EQ(test::snapshot(data), after);
      return;
    }
    EXPECT_NE(outcome->find(NO_SPACE), std::string::npos) << *outcome;
    expect_whole(c, before, after, test::snapshot(data));
    if (c.still_usable) c.still_usable(data);
    EXPECT_EQ(c.act(data), std::nullopt) << "with room again";
    EXPECT_EQ(test::snapshot(data), after) << "with room again";
  }
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override { ZOR_REQUIRE_MOUNTS(); }
};

class FullDiskGame : public FullDisk {
 protected:
  void SetUp() override {
    FullDisk::SetUp();
    if (IsSkipped()) return;
    if (!test::GameFiles::copies_accepted()) GTEST_SKIP() << "the build's digest table is not the synthetic one";
  }
  test::GameFiles files;
};

TEST_F(FullDiskGame, ImportOverAStoredCopy) {
  sweep({.name = "import",
         .set_up = [&](const platform::Path& data) { files.add_first_copy(data); },
         .act = [&](const platform::Path& data) { return test::outcome_of(files.import(data, files.second_copy)); },
         .scratch = {},
         .still_usable =
             [](const platform::Path& data) {
               EXPECT_TRUE(test::holds_accepted_copy(original_dir(data))) << "the stored copy";
               EXPECT_TRUE(test::holds_accepted_copy(game_dir(data))) << "the game folder";
             }},
        16 << 10);
}

// A first import that runs out of room says so and leaves PLAY hidden, even when "original" was
// stored whole. Once there is room, the next start offers PLAY when it was, and PLAY makes the
// game folder whole from it; else the import goes through again.
TEST_F(FullDiskGame, FirstImportThatRunsOutOfRoom) {
  test::SmallFileSystem disk(24 << 20);
  const platform::Path data = disk / "data";
  FileSet stored = *read_folder_copy(files.second_copy);
  const auto start = [&] {
    StartupResult started;
    started.data_dir = data;
    started.settings = load_settings(data);
    started.runtime = files.runtime;
    return Launcher(std::move(started));
  };
  const auto holds_stored = [&](const platform::Path& folder) {
    return std::ranges::all_of(stored, [&](const auto& file) {
      return platform::read_file(folder / platform::path_from_utf8(file.first)).value_or("") == file.second;
    });
  };
  constexpr std::string_view ACCEPTED = "Your game files are in. Press Play!";
  bool stored_whole_once = false;
  for (std::uint64_t room = 0;; room += 64 << 10) {
    SCOPED_TRACE(fmt::format("{} bytes free", room));
    ASSERT_LT(room, std::uint64_t{8} << 20) << "never went through";
    ASSERT_TRUE(platform::remove_tree(data));
    fs::create_directories(data);
    Launcher launcher = start();
    disk.leave_free(room);
    launcher.import(files.second_copy);
    const StatusMessage said = launcher.status();
    const bool ready = launcher.game_ready();
    launcher.recheck_game_copy();  // the window coming to the front
    const bool ready_again = launcher.game_ready();
    disk.unfill();
    if (said == StatusMessage::ok(std::string(ACCEPTED))) {
      EXPECT_TRUE(ready);
      EXPECT_TRUE(stored_whole_once) << "the sweep passed the failure after \"original\"";
      return;
    }
    ASSERT_TRUE(said.is_error);
    EXPECT_NE(said.text.find(NO_SPACE), std::string::npos) << said.text;
    if (said.text.starts_with("Your settings couldn't be saved")) continue;  // the import itself went in
    EXPECT_FALSE(ready) << said.text;
    EXPECT_FALSE(ready_again) << said.text;

    Launcher next = start();
    const bool whole = holds_stored(original_dir(data));
    stored_whole_once = stored_whole_once || whole;
    EXPECT_EQ(next.game_ready(), whole);
    if (whole) {
      const Status played = files.prepare(data, false);
      ASSERT_TRUE(played.has_value()) << "PLAY: " << played.error();
      EXPECT_TRUE(holds_stored(game_dir(data)));
    } else {
      next.import(files.second_copy);
      EXPECT_EQ(next.status(), StatusMessage::ok(std::string(ACCEPTED)));
      EXPECT_TRUE(next.game_ready());
    }
  }
}

TEST_F(FullDiskGame, Repair) {
  sweep({.name = "repair",
         .set_up =
             [&](const platform::Path& data) {
               files.add_first_copy(data);
               // A Hall program of an update, smaller than the launcher's, which the repair
               // puts back; a damaged and a missing game file; a line of the player's own.
               const HallInstall installed =
                   install_hall_update(data, load_settings(data), {"1.6.0-abc", {{"ZOR.COM", "tiny"}}});
               EXPECT_FALSE(installed.status.is_error);
               test::record_in_settings(data, installed.placed);
               test::write(game_dir(data) / "PIC.DAX", "damaged");
               fs::remove(game_dir(data) / "TITLE.DAX");
               test::write(game_dir(data) / "ZOR.CFG", "ACCOUNT=mira\r\n" + test::read(game_dir(data) / "ZOR.CFG"));
             },
         .act = [&](const platform::Path& data) { return test::outcome_of(files.repair(data)); },
         .scratch = {},
         .still_usable =
             [](const platform::Path& data) {
               EXPECT_TRUE(test::holds_accepted_copy(original_dir(data))) << "the stored copy";
             }},
        16 << 10);
}

TEST_F(FullDisk, HallProgramInstallation) {
  const HallUpdate update{"1.6.0-abc", {{"ZOR.COM", std::string(30000, 'z')}, {"HALL.DAX", std::string(50000, 'h')}}};
  sweep({.name = "Hall program",
         .set_up =
             [](const platform::Path& data) {
               test::write_player_data(data);
               test::write(game_dir(data) / "HALL.DAX", "old data");
             },
         .act =
             [&](const platform::Path& data) {
               const HallInstall installed = install_hall_update(data, load_settings(data), update);
               test::record_in_settings(data, installed.placed);
               return test::outcome_of(installed.status);
             },
         .scratch = {"game/ZOR/ZOR.COM.NEW", "game/ZOR/HALL.DAX.NEW"},
         .still_usable = {}},
        8 << 10);
}

TEST_F(FullDisk, SelfUpdate) {
  const std::string newer = test::read(test::sibling_program("zor_argdump")) + std::string(100000, 'n');
  sweep({.name = "self-update",
         .set_up =
             [](const platform::Path& data) {
               test::write_player_data(data);
               test::copy_starter(installed_program_path(data));
             },
         .act = [&](const platform::Path& data) { return test::outcome_of(swap_in_launcher(data, newer)); },
         .scratch = {new_program_name(), "update/"},
         .still_usable = [](const platform::Path& data) { EXPECT_TRUE(test::starts(installed_program_path(data))); }},
        newer.size() / 8);
}

// A disk that fills up while the payload is unpacked stops the unpacking with the disk's
// error; the next start with room finishes it.
TEST_F(FullDisk, PayloadUnpacking) {
  sweep({.name = "payload",
         .set_up = [](const platform::Path& data) { test::write_player_data(data); },
         .act = [](const platform::Path& data) { return test::outcome_of(ensure_unpacked(data, test::test_payload())); },
         .scratch = {"app/" + work_folder_name("0123456789ab", platform::own_process_id()) + "/"},
         .still_usable = {}},
        32 << 10);
}

// A launcher started from elsewhere copies itself over the installed one, and a failed copy
// goes unreported; a full disk must still leave an installed program that starts, never a part.
TEST_F(FullDisk, SelfInstallKeepsAWholeInstalledProgram) {
  test::TempDir download("download");
  const platform::Path running = download / "ZOR Ascendra";
  test::copy_starter(running, std::string(100000, 'n'));
  const std::string newer = test::read(running);
  test::SmallFileSystem disk(24 << 20);
  const platform::Path data = disk / "data";
  const platform::Path installed = installed_program_path(data);
  for (std::uint64_t room = 0;; room += newer.size() / 8) {
    SCOPED_TRACE(fmt::format("{} bytes free", room));
    ASSERT_LT(room, std::uint64_t{8} << 20) << "never went through";
    ASSERT_TRUE(platform::remove_tree(data));
    test::write_player_data(data);
    test::copy_starter(installed);
    const std::string older = test::read(installed);
    disk.leave_free(room);
    EXPECT_EQ(self_install(running, data, {}), std::nullopt) << "a failed copy is not reported";
    disk.unfill();
    const std::string now = test::read(installed);
    EXPECT_TRUE(now == older || now == newer) << now.size() << " bytes: neither the old program nor the new";
    EXPECT_TRUE(test::starts(installed));
    EXPECT_EQ(test::snapshot(data).count(platform::display(installed.filename()) + ".part"), 0u);
    if (now == newer) return;
  }
}

}  // namespace
}  // namespace zor
