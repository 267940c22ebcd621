#include <gtest/gtest.h>

#include <functional>

#include "fault_fixture.hpp"
#include "game/game_copy.hpp"
#include "core/data_folder.hpp"
#include "app/self_install.hpp"
#include "app/launcher.hpp"
#include "app/startup.hpp"
#include "support/private_mounts.hpp"
#include "support/starter.hpp"
#include "update/hall_install.hpp"
#include "update/self_update.hpp"

namespace zor {
namespace {

using test::Outcome;

constexpr std::string_view READ_ONLY = "(os error 30)";

struct Action {
  std::string name;
  std::function<Outcome()> run;
  bool writes_game_folder = false;
  // Saving the settings reports nothing by design.
  bool reports = true;
};

// Every action on a data folder holding an added copy and the installed launcher, with a Hall
// update and a launcher update to put in.
class ReadOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOR_REQUIRE_MOUNTS();
    if (!test::GameFiles::copies_accepted()) GTEST_SKIP() << "the build's digest table is not the synthetic one";
    files.add_first_copy(data);
    test::copy_starter(installed_program_path(data));
    test::copy_starter(download, "download");
  }

  Outcome start(const platform::Path& data_dir) {
    StartupServices services;
    // A launcher downloaded elsewhere and started from there: it copies itself over the
    // installed one.
    services.self_install = [&](const platform::Path&, const platform::Path& dir) {
      return self_install(download, dir, {shortcuts / "Grimholt Ascendra.desktop"});
    };
    const Launcher launcher(run_startup({data_dir, std::nullopt, {}}, test::test_payload(), services));
    if (launcher.status().is_error) return launcher.status().text;
    return test::outcome_of(launcher.runtime());
  }

  std::vector<Action> actions() {
    return {
        {"import", [&] { return test::outcome_of(files.import(data, files.second_copy)); }, true},
        {"repair", [&] { return test::outcome_of(files.repair(data)); }, true},
        {"prepare before play", [&] { return test::outcome_of(files.prepare(data, false)); }, true},
        {"Hall program",
         [&] {
           const HallInstall installed =
               install_hall_update(data, load_settings(data), {"1.6.0-abc", {{"ZOR.COM", "new hall"}}});
           test::record_in_settings(data, installed.placed);
           return test::outcome_of(installed.status);
         },
         true},
        {"self-update", [&] { return test::outcome_of(swap_in_launcher(data, newer)); }},
        {"start-up", [&] { return start(data); }},
        {"start-up making the data folder", [&] { return start(data / "new"); }},
        {"save settings",
         [&] {
           Settings settings = load_settings(data);
           settings.server = "elsewhere.example:5000";
           (void)save_settings(data, settings);  // the launcher's saves show nothing: this row stands for them
           return Outcome();
         },
         false, false},
    };
  }

  test::TempDir temp{"read-only"};
  test::TempDir shortcuts{"shortcuts"};
  platform::Path data = temp / "data";
  platform::Path download = temp / "download";
  test::GameFiles files;
  std::string newer = test::read(test::sibling_program("zor_argdump")) + "newer";
};

// A read-only data folder: each action says why it failed and changes nothing; once the
// folder is writable again each goes through.
TEST_F(ReadOnly, DataFolder) {
  for (const Action& action : actions()) {
    SCOPED_TRACE(action.name);
    const test::Tree before = test::snapshot(data);
    {
      test::ReadOnlyFolder read_only(data);
      const Outcome outcome = action.run();
      if (action.reports) {
        ASSERT_TRUE(outcome);
        EXPECT_NE(outcome->find(READ_ONLY), std::string::npos) << *outcome;
      } else {
        EXPECT_EQ(outcome, std::nullopt);
      }
      EXPECT_EQ(test::snapshot(data), before);
    }
    EXPECT_EQ(action.run(), std::nullopt) << "writable again";
  }
  EXPECT_TRUE(test::starts(installed_program_path(data)));
}

// A read-only game folder: the actions that write there say why, the game folder and the
// settings stay as they were, and the stored copy stays usable.
TEST_F(ReadOnly, GameFolder) {
  for (const Action& action : actions()) {
    if (!action.writes_game_folder) continue;
    SCOPED_TRACE(action.name);
    const test::Tree game_before = test::snapshot(game_dir(data));
    const std::string settings_before = test::read(data / "settings.json");
    {
      test::ReadOnlyFolder read_only(game_dir(data));
      const Outcome outcome = action.run();
      ASSERT_TRUE(outcome);
      EXPECT_NE(outcome->find(READ_ONLY), std::string::npos) << *outcome;
      EXPECT_EQ(test::snapshot(game_dir(data)), game_before);
    }
    EXPECT_EQ(test::read(data / "settings.json"), settings_before);
    EXPECT_TRUE(test::holds_accepted_copy(original_dir(data)));
    EXPECT_EQ(action.run(), std::nullopt) << "writable again";
  }
}

}  // namespace
}  // namespace zor
