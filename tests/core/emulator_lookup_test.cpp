// Where the launcher finds DOSBox: ZOR_DOSBOX, the payload's own, then one the player installed,
// looked up in a PATH of small stand-in programs that note when they are started.
#include <gtest/gtest.h>

#include "core/build_constants.hpp"
#include "core/payload.hpp"
#include "support/temp_dir.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

constexpr std::string_view FLATPAK_APP = "io.github.dosbox-staging";

// PATH holds only bin, so no DOSBox or Flatpak from the test machine's own PATH can answer the
// lookup. The members depend on their order: bin and home are built from temp, and the environment
// values from bin and home.
class EmulatorLookup : public ::testing::Test {
 protected:
  // A stand-in that writes its name to started.txt when run, so a lookup that starts anything shows.
  void install(std::string_view name, bool executable = true) {
    const platform::Path program = bin / std::string(name);
    test::write(program, "#!/bin/sh\necho \"$0\" >> '" + (temp / "started.txt").string() + "'\n");
    // Without the execute bit the file still exists under the right name, which tells a lookup
    // that checks only for existence from one that checks whether it can run.
    fs::permissions(program, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  }
  // Runs the lookup on fresh paths each time; find_emulator fills in the emulator fields in place.
  // The payload folder is only named here, not made, so the payload's own DOSBox counts as absent
  // until a test writes it.
  RuntimePaths look(std::optional<platform::OsString> named = std::nullopt) {
    RuntimePaths paths;
    paths.unpacked = temp / "app" / "payload";
    paths.dosbox_named = std::move(named);
    find_emulator(paths);
    return paths;
  }

  test::TempDir temp{"lookup"};
  platform::Path bin = temp / "bin";
  platform::Path home = temp / "home";
  ScopedEnv path{"PATH", bin.native()};
  ScopedEnv home_env{"HOME", home.native()};
  ScopedEnv no_xdg{"XDG_DATA_HOME", std::nullopt};
};

TEST_F(EmulatorLookup, FollowsTheOrderOfPlacesAndStartsNothing) {
  if (PLATFORM_NAME == "windows") GTEST_SKIP() << "Windows players get DOSBox with the launcher";
  struct Case {
    std::string_view name;
    std::vector<std::string_view> programs;
    bool flatpak_app;
    bool data_in_home;
    std::string_view found;  // empty: none
    std::vector<std::string> lead;
  };
  const std::string app(FLATPAK_APP);
  // Expected only for the data folder beside home; one inside home needs no share of its own.
  const std::string share = "--filesystem=" + (temp / "elsewhere" / "data").string();
  const Case cases[] = {
      {"Staging on PATH first", {"dosbox-staging", "dosbox", "flatpak"}, true, true, "dosbox-staging", {}},
      {"then the Staging Flatpak", {"dosbox", "flatpak"}, true, true, "flatpak", {"run", app}},
      {"sharing a data folder outside home", {"dosbox", "flatpak"}, true, false, "flatpak", {"run", share, app}},
      {"Flatpak without the app", {"dosbox", "flatpak"}, false, true, "dosbox", {}},
      {"the app without Flatpak", {"dosbox"}, true, true, "dosbox", {}},
      {"classic dosbox last", {"dosbox"}, false, true, "dosbox", {}},
      {"nothing installed", {}, true, true, "", {}},
  };
  for (const auto& c : cases) {
    // Each case starts from empty folders. On the first pass neither exists yet, so remove_tree
    // has to report success for a missing folder.
    ASSERT_TRUE(platform::remove_tree(bin));
    ASSERT_TRUE(platform::remove_tree(home));
    fs::create_directories(bin);
    for (auto p : c.programs) install(p);
    // With XDG_DATA_HOME unset, the user's Flatpak apps are looked for under .local/share in HOME;
    // the folder alone stands for an installed app.
    if (c.flatpak_app) fs::create_directories(home / ".local/share/flatpak/app" / std::string(FLATPAK_APP));
    const platform::Path data = c.data_in_home ? home / "data" : temp / "elsewhere" / "data";
    const RuntimePaths found = look();
    if (c.found.empty()) {
      EXPECT_TRUE(found.emulator.empty()) << c.name;
      EXPECT_EQ(found.emulator_missing,
                "DOSBox isn't installed: install the dosbox-staging or dosbox package, or set ZOR_DOSBOX.");
      continue;
    }
    EXPECT_EQ(found.emulator, bin / std::string(c.found)) << c.name;
    std::vector<platform::OsString> lead;
    for (const auto& arg : c.lead) lead.push_back(platform::os_from_utf8(arg));
    EXPECT_EQ(emulator_lead_args(found, data), lead) << c.name;
    EXPECT_FALSE(found.dialect.has_value()) << c.name << ": asked when first needed, not at start-up";
  }
  // A file that cannot be run is passed over.
  ASSERT_TRUE(platform::remove_tree(bin));
  fs::create_directories(bin);
  // dosbox-staging comes before dosbox in the order, so finding dosbox here proves that the
  // unrunnable file was skipped.
  install("dosbox-staging", false);
  install("dosbox");
  EXPECT_EQ(look().emulator, bin / "dosbox");
  // started.txt lies in temp, outside the bin and home folders cleared above, so this one check
  // covers every lookup in the test.
  EXPECT_FALSE(fs::exists(temp / "started.txt")) << test::read(temp / "started.txt");
}

TEST_F(EmulatorLookup, ZorDosboxAndThePayloadsOwnComeFirst) {
  fs::create_directories(bin);
  if (PLATFORM_NAME != "windows") install("dosbox-staging");
  const platform::Path carried = temp / "app" / "payload" / "dosbox" / ("dosbox" + std::string(EXE_SUFFIX));
  // Empty is enough, since the payload's copy is recognised by its path and its dialect is known
  // without running it.
  test::write(carried, "");
  RuntimePaths found = look();
  EXPECT_EQ(found.emulator, carried);
  EXPECT_EQ(found.dialect, DosboxDialect{}) << "the payload carries the current Staging";

  const platform::Path own = temp / "own dosbox";
  test::write(own, "");
  // The payload's copy is still there, so this shows that the named program wins over it. The
  // space in the name must not split the path.
  found = look(own.native());
  EXPECT_EQ(found.emulator, own);
  // Windows players have only the payload's Staging: the variable stands for it, unasked.
  if (PLATFORM_NAME == "windows")
    EXPECT_EQ(found.dialect, DosboxDialect{});
  else
    EXPECT_FALSE(found.dialect.has_value());
  EXPECT_TRUE(emulator_lead_args(found, home / "data").empty());

  // Without the payload's: Windows has nowhere else to look.
  fs::remove(carried);
  found = look();
  if (PLATFORM_NAME == "windows") {
    EXPECT_TRUE(found.emulator.empty());
    EXPECT_EQ(found.emulator_missing,
              "DOSBox is missing (" + platform::display(carried) + "). Please download ZOR Ascendra again.");
  } else {
    EXPECT_EQ(found.emulator, bin / "dosbox-staging");
  }
}

// The Flatpak's arguments are made when DOSBox starts, from the data folder as it is then: an
// empty ZOR_DATA is the current folder, which is shared with the sandbox when outside home.
TEST_F(EmulatorLookup, TheFlatpakSharesTheDataFolderAsItIsAtTheStart) {
  if (PLATFORM_NAME == "windows") GTEST_SKIP() << "no Flatpak on Windows";
  fs::create_directories(bin);
  install("flatpak");
  fs::create_directories(home / ".local/share/flatpak/app" / std::string(FLATPAK_APP));
  // Looked up once for all cases: the arguments must follow the current folder at the time of
  // emulator_lead_args, not of the lookup.
  const RuntimePaths found = look();
  ASSERT_TRUE(found.emulator_flatpak);
  const platform::Path elsewhere = temp / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(home);
  // The current folder belongs to the whole process, so it is put back right after each call.
  const platform::Path launcher_dir = fs::current_path();
  const std::string app(FLATPAK_APP);
  struct Case {
    platform::Path current;
    platform::Path data;
    std::vector<std::string> lead;
  };
  // A relative data folder is resolved against the current one: "data" from elsewhere shares
  // elsewhere/data, while from home it becomes home/data and adds no argument.
  const Case cases[] = {
      {elsewhere, "", {"run", "--filesystem=" + elsewhere.string(), app}},
      {elsewhere, "data", {"run", "--filesystem=" + (elsewhere / "data").string(), app}},
      {home, "", {"run", app}},
      {home, "data", {"run", app}},
  };
  for (const auto& c : cases) {
    fs::current_path(c.current);
    const auto lead = emulator_lead_args(found, c.data);
    fs::current_path(launcher_dir);
    std::vector<platform::OsString> expected;
    for (const auto& arg : c.lead) expected.push_back(platform::os_from_utf8(arg));
    EXPECT_EQ(lead, expected) << platform::display(c.current) << " \"" << platform::display(c.data) << "\"";
  }
}

}  // namespace
}  // namespace zor
