/*
 * Tests how the launcher writes the game's two configuration files, how it cleans the server
 * setting, and how it prepares the game folder. The text functions are checked with tables of
 * input and exact expected bytes. The folder tests put files and settings in place, run the
 * preparation through the fixture, then compare the files, the error text and the recorded MD5
 * sums and version. Those records in `settings` link the tests: a program's content, its recorded
 * sum and `dos_version` together decide whether it is replaced, kept or brought back. Content and
 * records therefore have to be set up together before each run.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <fmt/format.h>

#include "core/digest.hpp"
#include "core/dos_programs.hpp"
#include "game/game_copy.hpp"
#include "game/game_folder.hpp"
#include "game_fixture.hpp"
#include "core/build_constants.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::GameFixture;

// Ends each line, the last one included, with CR LF, so dos({"A", "B"}) gives "A\r\nB\r\n" and an
// empty item gives a blank line.
std::string dos(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (auto l : lines) out += std::string(l) + "\r\n";
  return out;
}

TEST(GameCfg, KeepsTheGamesLinesOnlyWhenTheyAre222AndComplete) {
  const std::string defaults = dos({"2.22", "E", "P", "", "F", "X:\\ZOR\\", "N", "Y", "Y", "4"});
  struct Case {
    const char* what;
    std::string existing;
    std::string expected;
  };
  // The ten-line and nine-line cases mark the limit: nine lines give the defaults even with the
  // right version, and a tenth counts without a final line feed. Only the one carriage return
  // directly before a line feed belongs to the line end, so "1\r\r\n" is read as "1\r" and written
  // back as "1\r\r\n".
  const std::vector<Case> cases = {
      {"missing", "", defaults},
      {"11 lines, LF ends, old path",
       "  2.22 \nC\nT\nx\nF\nC:\\GAMES\\\nN\nN\nY\n2\nextra\n",
       dos({"  2.22 ", "C", "T", "x", "F", "X:\\ZOR\\", "N", "N", "Y", "2", "extra"})},
      {"10 lines, no final line feed", "2.22\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9",
       dos({"2.22", "1", "2", "3", "4", "X:\\ZOR\\", "6", "7", "8", "9"})},
      {"9 lines", dos({"2.22", "1", "2", "3", "4", "5", "6", "7", "8"}), defaults},
      {"another version", dos({"2.21", "1", "2", "3", "4", "5", "6", "7", "8", "9"}), defaults},
      {"a carriage return alone stays", "2.22\r\n1\r\r\n2\n3\n4\n5\n6\n7\n8\n9\n",
       dos({"2.22", "1\r", "2", "3", "4", "X:\\ZOR\\", "6", "7", "8", "9"})},
      {"no-break spaces around the version", dos({"\u00A02.22\u3000", "1", "2", "3", "4", "5", "6", "7", "8", "9"}),
       dos({"\u00A02.22\u3000", "1", "2", "3", "4", "X:\\ZOR\\", "6", "7", "8", "9"})},
  };
  for (const auto& c : cases) EXPECT_EQ(game_cfg_text(c.existing), c.expected) << c.what;
}

// Lines with one of the launcher's keys are dropped wherever they stand, and the four are then
// appended in a fixed order. The key is compared without regard to case or surrounding white space
// but as a whole: "port = 2" and " Speed" go, even though the latter has no equals sign, while
// PHONEBOOK=1 stays.
TEST(ZorCfg, ReplacesOnlyTheLaunchersFourKeysAndPutsThemLast) {
  const auto owned = [](std::string_view server) {
    return std::vector<std::string>{"PORT=1", "CONNECT=INTERNET", fmt::format("PHONE={}", server), "SPEED=19200"};
  };
  // Builds the expected file: the kept lines first, then the four owned ones. The server passed
  // here is the address after trimming, so it can differ from the one in the case's input.
  const auto with = [&](std::vector<std::string> lines, std::string_view server) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    for (const auto& l : owned(server)) out += l + "\r\n";
    return out;
  };
  struct Case {
    const char* what;
    std::string existing;
    std::string server;
    std::string expected;
  };
  // The header comment line is expected only where no other line is left, as with a file that held
  // nothing but PORT and SPEED. A file with a line of its own, such as A=1, gets no header.
  const std::vector<Case> cases = {
      {"empty file", "", "host:1", with({"; Grimholt Ascendra - written by the launcher"}, "host:1")},
      {"only owned keys", "PORT=3\nSPEED=2400\n", "host:1", with({"; Grimholt Ascendra - written by the launcher"}, "host:1")},
      {"keys in any case and spacing go, other lines stay in place",
       dos({"NAME=Ulf", "port = 2", "Phone=old:1", "; my note", " Speed", "PHONEBOOK=1"}), "h:2",
       with({"NAME=Ulf", "; my note", "PHONEBOOK=1"}, "h:2")},
      {"server trimmed", "A=1\n", "  zor.example.org:5001 \t", with({"A=1"}, "zor.example.org:5001")},
      {"keys padded with Unicode spaces go", dos({"\u00A0PORT\u3000=2", "\u2003Phone=old:1", "A=\u00A0"}), "h:2",
       with({"A=\u00A0"}, "h:2")},
      {"blank server gives the built-in one", "A=1\n", "   ", with({"A=1"}, DEFAULT_SERVER)},
  };
  for (const auto& c : cases) EXPECT_EQ(zor_cfg_text(c.existing, c.server), c.expected) << c.what;
  EXPECT_EQ(server_address(""), DEFAULT_SERVER);
}

TEST(ServerAddress, TrimsUnicodeWhiteSpaceAsWellAsAscii) {
  const std::string host = "play.example.net:5000";
  // Trimming has to work on whole UTF-8 characters. U+00A0 is the bytes C2 A0 and U+00A9 is C2 A9,
  // so cutting single bytes would damage the second; a lone A0 or C2 is no character and has to
  // stay.
  const struct {
    std::string setting;
    std::string address;
  } cases[] = {
      {host + "\u00A0", host},                       // pasted from a web page
      {"\u3000" + host + "\u3000", host},            // ideographic spaces
      {"\u2003 " + host + "\u202F\t\u0085", host},  // em, narrow no-break, next line
      {"\u1680\u2000\u200A\u2028\u2029\u205F\v\f", std::string(DEFAULT_SERVER)},
      {host + "\u00A9", host + "\u00A9"},            // a sign that is no space
      {host + "\u200B", host + "\u200B"},            // zero width: not White_Space
      {host + "\xA0", host + "\xA0"},                // a lone byte is not UTF-8 for a space
      {"\xC2" + host, "\xC2" + host},
  };
  for (const auto& c : cases) EXPECT_EQ(server_address(c.setting), c.address) << c.setting;
}

// Gives the tests an existing but empty game folder, so they can put files in it before the first
// preparation.
class PrepareGameFolder : public GameFixture {
 protected:
  PrepareGameFolder() { fs::create_directories(game_folder()); }
  platform::Path in_game(std::string_view name) const { return game_folder() / platform::path_from_utf8(name); }
  std::string read_game(std::string_view name) const { return test::read(in_game(name)); }
  // Goes through `operate`, which builds a new context for each call, so changes a test makes to
  // `settings` or `runtime` between two calls take effect. If the operation reports programs it
  // placed, they are recorded and the settings saved, whatever the outcome.
  Status prepare(bool forced) {
    return operate([&](GameContext& g) { return prepare_game_folder(g, forced); });
  }
  // Every file below the data folder with its modification time and content.
  std::map<std::string, std::pair<fs::file_time_type, std::string>> stamps() const {
    std::map<std::string, std::pair<fs::file_time_type, std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(data_dir))
      if (e.is_regular_file()) out[platform::display(e.path())] = {e.last_write_time(), test::read(e.path())};
    return out;
  }
};

TEST_F(PrepareGameFolder, FillsAnEmptyGameFolderAndRecordsTheDosPrograms) {
  // A record for a name outside the launcher's programs has to survive the recording.
  settings.installed["OTHER.COM"] = "kept";
  ASSERT_TRUE(prepare(false).has_value());
  for (auto name : DOS_PROGRAMS) {
    EXPECT_EQ(read_game(name), launcher_copy(name));
    // Indexing adds an empty entry when there is no record, so a missing record shows up as a sum
    // that does not match.
    EXPECT_EQ(settings.installed[std::string(name)], md5_hex(launcher_copy(name)));
  }
  EXPECT_EQ(settings.installed["OTHER.COM"], "kept");
  EXPECT_EQ(settings.dos_version, BUILTIN_DOS_VERSION);
  // The fixed size catches a change to the ZORRUN_BAT constant itself, which the comparison below
  // would let through.
  EXPECT_EQ(read_game("ZORRUN.BAT").size(), 314u);
  EXPECT_EQ(read_game("ZORRUN.BAT"), ZORRUN_BAT);
  EXPECT_TRUE(read_game("GAME.CFG").starts_with("2.22\r\n"));
  EXPECT_TRUE(read_game("ZOR.CFG").ends_with(fmt::format("PHONE={}\r\nSPEED=19200\r\n", DEFAULT_SERVER)));
  EXPECT_EQ(load_settings(data_dir), settings) << "the settings are saved";
}

// Without force, a program is replaced only if its content still has the recorded sum, which shows
// that the launcher wrote it. No record, or a different sum, means that someone else changed it.
// Force replaces them all and records the new sums.
TEST_F(PrepareGameFolder, LeavesAChangedProgramAloneUnlessForced) {
  // ZOR.COM changed by the player (no record); ZORSETUP.COM recorded as the launcher wrote an
  // older copy, so it is brought up to date; HALL.DAX changed after it was recorded.
  test::write(in_game("ZOR.COM"), "player's own");
  test::write(in_game("ZORSETUP.COM"), "older launcher copy");
  test::write(in_game("HALL.DAX"), "changed after recording");
  // Assigning the whole map leaves ZOR.COM without a record.
  settings.installed = {{"ZORSETUP.COM", md5_hex("older launcher copy")}, {"HALL.DAX", md5_hex("as recorded")}};

  ASSERT_TRUE(prepare(false).has_value());
  EXPECT_EQ(read_game("ZOR.COM"), "player's own");
  EXPECT_EQ(read_game("ZORSETUP.COM"), launcher_copy("ZORSETUP.COM"));
  EXPECT_EQ(read_game("HALL.DAX"), "changed after recording");
  EXPECT_FALSE(settings.installed.contains("ZOR.COM"));
  EXPECT_EQ(settings.installed["ZORSETUP.COM"], md5_hex(launcher_copy("ZORSETUP.COM")));
  // The old record stays as it was. Recording the changed content instead would make the file look
  // like the launcher's own, and a later preparation could overwrite it.
  EXPECT_EQ(settings.installed["HALL.DAX"], md5_hex("as recorded"));

  ASSERT_TRUE(prepare(true).has_value());
  for (auto name : DOS_PROGRAMS) {
    EXPECT_EQ(read_game(name), launcher_copy(name));
    EXPECT_EQ(settings.installed[std::string(name)], md5_hex(launcher_copy(name)));
  }
}

// Content and records agree here, which by itself would let the programs be replaced. What keeps
// them is `dos_version`, which has to count as newer than BUILTIN_DOS_VERSION; a built-in version
// above 1.6.0 would need a higher number in these tests.
TEST_F(PrepareGameFolder, ANewerInstalledHallProgramIsKeptUntilForced) {
  for (auto name : DOS_PROGRAMS) {
    test::write(in_game(name), "update 1.6.0");
    settings.installed[std::string(name)] = md5_hex("update 1.6.0");
  }
  settings.dos_version = "1.6.0-abc";
  ASSERT_TRUE(prepare(false).has_value());
  EXPECT_EQ(read_game("ZOR.COM"), "update 1.6.0");
  EXPECT_EQ(settings.dos_version, "1.6.0-abc");
  EXPECT_EQ(settings.installed["ZOR.COM"], md5_hex("update 1.6.0"));

  ASSERT_TRUE(prepare(true).has_value());
  EXPECT_EQ(read_game("ZOR.COM"), launcher_copy("ZOR.COM"));
  EXPECT_EQ(settings.dos_version, BUILTIN_DOS_VERSION);
}

// The record of the missing HALL.DAX is the update's sum, so the launcher's copy cannot stand in
// for it. Putting back that one file would mix two versions; instead all programs and the version
// go back together.
TEST_F(PrepareGameFolder, AnUpdatedProgramThatHasGoneTakesTheWholeUpdateBackToTheLaunchersCopies) {
  for (auto name : DOS_PROGRAMS) {
    test::write(in_game(name), "update 1.6.0");
    settings.installed[std::string(name)] = md5_hex("update 1.6.0");
  }
  settings.dos_version = "1.6.0-abc";
  fs::remove(in_game("HALL.DAX"));
  ASSERT_TRUE(prepare(false).has_value());
  for (auto name : DOS_PROGRAMS) {
    EXPECT_EQ(read_game(name), launcher_copy(name)) << name;
    EXPECT_EQ(settings.installed[std::string(name)], md5_hex(launcher_copy(name))) << name;
  }
  EXPECT_EQ(settings.dos_version, BUILTIN_DOS_VERSION) << "so the next update check offers 1.6.0 again";
  EXPECT_EQ(load_settings(data_dir), settings);
}

// Held by a virus scanner, or otherwise there but unreadable: an error for this run, and the
// update stays whole.
TEST_F(PrepareGameFolder, AnUpdatedProgramThatCannotBeReadIsAnErrorAndTheUpdateStays) {
  for (auto name : DOS_PROGRAMS) {
    test::write(in_game(name), "update 1.6.0");
    settings.installed[std::string(name)] = md5_hex("update 1.6.0");
  }
  settings.dos_version = "1.6.0-abc";
  // Compared as a whole later, so a change to any record or to the version during a failed run is
  // noticed.
  const Settings before = settings;
  // A folder in its place cannot be read by anyone, on either system. The last one handled, so
  // the others would have gone back before it was found.
  fs::remove(in_game("HALL.DAX"));
  // The name exists but reading it fails, which must not be taken for a missing file: a missing
  // one would send the whole update back.
  fs::create_directories(in_game("HALL.DAX"));
  auto r = prepare(false);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("HALL.DAX: ")) << r.error();
  EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
  EXPECT_EQ(read_game("ZOR.COM"), "update 1.6.0");
  EXPECT_EQ(read_game("ZORSETUP.COM"), "update 1.6.0");
  EXPECT_EQ(settings, before);
#ifdef _WIN32
  // A file another program holds open without letting others read it.
  fs::remove(in_game("HALL.DAX"));
  test::write(in_game("HALL.DAX"), "update 1.6.0");
  // Share mode 0 makes every other attempt to open the file fail until the handle is closed.
  const HANDLE held = ::CreateFileW(in_game("HALL.DAX").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The handle is closed before the result is checked, because a failed ASSERT leaves the test at
  // once and the file would stay held.
  r = prepare(false);
  ::CloseHandle(held);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("HALL.DAX: ")) << r.error();
  EXPECT_EQ(read_game("ZOR.COM"), "update 1.6.0");
  EXPECT_EQ(settings, before);
#endif
  // Once it can be read again, the update is in order.
  ASSERT_TRUE(platform::remove_tree(in_game("HALL.DAX")));
  test::write(in_game("HALL.DAX"), "update 1.6.0");
  ASSERT_TRUE(prepare(false).has_value());
  EXPECT_EQ(settings.dos_version, "1.6.0-abc");
}

// Here the record of the missing HALL.DAX is the sum of the launcher's own copy, so that copy is
// exactly what the update expects. It can come back alone, and ZOR.COM and the version stay at
// 1.6.0.
TEST_F(PrepareGameFolder, AGoneProgramThatTheUpdateLeftAsItWasComesBackAlone) {
  test::write(in_game("ZOR.COM"), "update 1.6.0");
  settings.installed = {{"ZOR.COM", md5_hex("update 1.6.0")},
                        {"ZORSETUP.COM", md5_hex(launcher_copy("ZORSETUP.COM"))},
                        {"HALL.DAX", md5_hex(launcher_copy("HALL.DAX"))}};
  test::write(in_game("ZORSETUP.COM"), launcher_copy("ZORSETUP.COM"));
  settings.dos_version = "1.6.0-abc";
  ASSERT_TRUE(prepare(false).has_value());
  EXPECT_EQ(read_game("HALL.DAX"), launcher_copy("HALL.DAX"));
  EXPECT_EQ(read_game("ZOR.COM"), "update 1.6.0");
  EXPECT_EQ(settings.installed["ZOR.COM"], md5_hex("update 1.6.0"));
  EXPECT_EQ(settings.dos_version, "1.6.0-abc");
}

TEST_F(PrepareGameFolder, AnOlderOrUnreadableVersionDoesNotProtectRecordedFiles) {
  for (std::string version : {"", "garbage", "1.4.9"}) {
    // Each round writes content that differs from the launcher's copy and records its sum, so only
    // the version could keep the file from being replaced.
    test::write(in_game("ZOR.COM"), "recorded " + version);
    settings.installed["ZOR.COM"] = md5_hex("recorded " + version);
    settings.dos_version = version;
    ASSERT_TRUE(prepare(false).has_value());
    EXPECT_EQ(read_game("ZOR.COM"), launcher_copy("ZOR.COM")) << version;
    EXPECT_EQ(settings.dos_version, BUILTIN_DOS_VERSION);
  }
}

TEST_F(PrepareGameFolder, AFolderThatIsInOrderKeepsItsConfigurationFiles) {
  // The padding checks that the trimmed address is what gets compared with the file; otherwise
  // ZOR.CFG would seem changed at the second run and be written again.
  settings.server = "  play.example.net:5000 ";
  ASSERT_TRUE(prepare(false).has_value());
  const auto before = stamps();
  ASSERT_TRUE(before.contains(platform::display(data_dir / "settings.json")));
  ASSERT_TRUE(prepare(false).has_value());
  const auto after = stamps();
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [name, stamp] : before) {
    // The sizes are equal and `at` throws for a name that is not there, so together they show that
    // the second run neither added nor removed a file.
    EXPECT_EQ(after.at(name).second, stamp.second) << name;
    // The batch file and the settings are written at every preparation, with the same bytes.
    if (!name.ends_with("ZORRUN.BAT") && !name.ends_with("settings.json")) {
      EXPECT_EQ(after.at(name).first, stamp.first) << name << " was written again";
    }
  }
  EXPECT_TRUE(read_game("ZOR.CFG").ends_with("PHONE=play.example.net:5000\r\nSPEED=19200\r\n"));
}

// Both files hold something the launcher has to change, the path in GAME.CFG and PHONE in ZOR.CFG,
// so they really are rewritten. Handling the lines as UTF-8 text could replace the single bytes
// 0x84 and 0xE1. In the literals, a hex escape takes in every hex digit that follows, so a letter
// from a to f must not come directly after one.
TEST_F(PrepareGameFolder, LinesOfOthersKeepTheirBytesWhenTheLaunchersLinesChange) {
  // Code page 437, as DOS programs write: 0x84 is "ä", 0xE1 "ß"; neither is UTF-8 here.
  test::write(in_game("GAME.CFG"), dos({"2.22", "Sp\x84ter", "P", "", "F", "C:\\GAMES\\", "N", "Y", "Y", "4", "Gro\xE1"}));
  test::write(in_game("ZOR.CFG"), dos({"NAME=J\x84ger", "PHONE=old:1", "; \xE1"}));
  settings.server = "h:2";
  ASSERT_TRUE(prepare(false).has_value());
  EXPECT_EQ(read_game("GAME.CFG"),
            dos({"2.22", "Sp\x84ter", "P", "", "F", "X:\\ZOR\\", "N", "Y", "Y", "4", "Gro\xE1"}));
  EXPECT_EQ(read_game("ZOR.CFG"),
            dos({"NAME=J\x84ger", "; \xE1", "PORT=1", "CONNECT=INTERNET", "PHONE=h:2", "SPEED=19200"}));
}

// What an import cut short or a player's tidying leaves: the stored files the game folder lacks
// come back from "original" before any start; files that are there stay as they are.
TEST_F(PrepareGameFolder, PutsBackTheStoredFilesTheGameFolderLacksAndLeavesTheRest) {
  const FileSet copy = tools::make_synthetic_copy({.game_exe_variant = 3});
  ASSERT_TRUE(write_file_set(copy, original_folder()).has_value());
  // Moves the modification time two days back, so that a rewrite, even with the same bytes, shows
  // as a newer time. It returns the time read back from the file, since the file system may round
  // what was set.
  const auto set_back = [](const platform::Path& path) {
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(48));
    return fs::last_write_time(path);
  };

  // The whole game folder deleted by hand.
  ASSERT_TRUE(platform::remove_tree(data_dir / "game"));
  ASSERT_TRUE(prepare(false).has_value());
  for (const auto& [name, content] : copy) EXPECT_EQ(read_game(name), content) << name;
  EXPECT_EQ(read_game("ZOR.COM"), launcher_copy("ZOR.COM"));

  // Part of it gone, with a changed file, a name in lower case (DOS sees it as SKY.DAX), the
  // staged copy an interrupted write left, and files of the player's own.
  for (const char* name : {"GAME.EXE", "DISK.1", "8X8D.DAX", "SKY.DAX", "TITLE.DAX", "WILDCOM.DAX"})
    fs::remove(in_game(name));
  test::write(in_game("PIC.DAX"), "changed by the player");
  test::write(in_game("sky.dax"), "the player's sky");
  test::write(in_game("TITLE.DAX.NEW"), "half");
  test::write(in_game("SAVE1.DAT"), "progress");
  const auto pic_time = set_back(in_game("PIC.DAX"));
  const auto sky_time = set_back(in_game("sky.dax"));
  ASSERT_TRUE(prepare(false).has_value());
  // PIC.DAX and SKY.DAX are left out because the player's content stands in their place; the other
  // files must match the stored copy again.
  for (const auto& [name, content] : copy) {
    if (name == "PIC.DAX" || name == "SKY.DAX") continue;
    EXPECT_EQ(read_game(name), content) << name;
  }
  EXPECT_EQ(read_game("PIC.DAX"), "changed by the player");
  EXPECT_EQ(fs::last_write_time(in_game("PIC.DAX")), pic_time);
  EXPECT_EQ(read_game("sky.dax"), "the player's sky");
  EXPECT_EQ(fs::last_write_time(in_game("sky.dax")), sky_time);
  // The names are read from the folder itself, because where the file system ignores case, asking
  // for SKY.DAX would also find sky.dax.
  std::vector<std::string> skies;
  for (const auto& entry : fs::directory_iterator(game_folder()))
    if (equals_ignoring_ascii_case(platform::display(entry.path().filename()), "SKY.DAX"))
      skies.push_back(platform::display(entry.path().filename()));
  EXPECT_EQ(skies, std::vector<std::string>{"sky.dax"}) << "no second SKY.DAX beside the player's";
  EXPECT_FALSE(fs::exists(in_game("TITLE.DAX.NEW"))) << "the write staged where the cut one lay";
  EXPECT_EQ(read_game("SAVE1.DAT"), "progress");
}

// A file to put back that "original" holds but cannot give stops the preparation before it
// writes anything.
TEST_F(PrepareGameFolder, AStoredFileThatCannotBeReadIsReported) {
  // The game folder is empty, so each stored file has to be put back, ITEM.DAX among them.
  ASSERT_TRUE(write_file_set(tools::make_synthetic_copy(), original_folder()).has_value());
  fs::remove(original_folder() / "ITEM.DAX");
  fs::create_directories(original_folder() / "ITEM.DAX");
  const auto before = test::snapshot(data_dir);
  const auto r = prepare(false);
  ASSERT_FALSE(r.has_value());
  // The message names the full path below the original folder, which tells this failure from one
  // about the file of the same name in the game folder.
  EXPECT_TRUE(r.error().starts_with(platform::display(original_folder() / "ITEM.DAX") + ": ")) << r.error();
  EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
  // The other stored files can be read, yet none may have been copied: the reading has to be
  // finished before the first write.
  EXPECT_EQ(test::snapshot(data_dir), before);
}

TEST_F(PrepareGameFolder, ReportsFailuresWithTheirMessages) {
  // `runtime` holds either the paths or a failure, and the failure's text has to reach the caller
  // unchanged.
  runtime = fail("DOSBox is missing (x). Please download ZOR Ascendra again.");
  auto r = prepare(false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "DOSBox is missing (x). Please download ZOR Ascendra again.");
  EXPECT_TRUE(fs::is_empty(game_folder())) << "nothing written";

  // This payload folder is never created, so no program is found in it; the message names ZOR.COM.
  runtime = RuntimePaths{platform::Path("dosbox"), temp / "empty payload"};
  r = prepare(false);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("ZOR.COM missing from the launcher: ")) << r.error();
}

TEST_F(PrepareGameFolder, ReportsWhichFileCouldNotBeWritten) {
  // A folder in a file's place cannot be written over, whoever runs the test.
  struct Case {
    const char* blocked;
    const char* message_start;
  };
  for (const auto& c : {Case{"HALL.DAX", "HALL.DAX: "}, Case{"ZORRUN.BAT", ""}, Case{"GAME.CFG", "GAME.CFG: "},
                        Case{"ZOR.CFG", "ZOR.CFG: "}}) {
    // Clears the folder put in the way by the case before, and the files that run wrote, so that
    // only one name is blocked at a time. The next line makes the game folder again along with the
    // blocked name.
    ASSERT_TRUE(platform::remove_tree(game_folder()));
    fs::create_directories(in_game(c.blocked));
    const auto r = prepare(false);
    ASSERT_FALSE(r.has_value()) << c.blocked;
    EXPECT_TRUE(r.error().starts_with(c.message_start)) << r.error();
    EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
  }
}

}  // namespace
}  // namespace zor
