// Which DOSBox is driven how: the answer to --version, the configuration and command line of
// each dialect, and the question itself asked of a stand-in.
#include <gtest/gtest.h>

#include "game/dosbox_dialect.hpp"
#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <thread>

#include "core/build_constants.hpp"
#include "support/temp_dir.hpp"
#include "support/test_paths.hpp"

namespace zor {
namespace {

using Kind = DosboxDialect::Kind;
const platform::Path GAME = platform::path_from_utf8("/data/My Games/game");

// Arguments as the system takes them; `config` stands where the configuration file goes.
std::vector<platform::OsString> args(std::initializer_list<std::string_view> words, const platform::Path& config) {
  std::vector<platform::OsString> out;
  for (auto w : words) out.push_back(w == "config" ? config.native() : platform::os_from_utf8(w));
  return out;
}

TEST(DosboxDialect, TheVersionTextTellsWhichOne) {
  struct Case {
    std::string_view text;
    DosboxDialect expected;
  };
  const Case cases[] = {
      {"dosbox-staging, version 0.82.0\n", {Kind::Staging, 0, 82}},
      {"DOSBox Staging, version 0.81.2\nCopyright (C) 2020-2024 The DOSBox Staging Team", {Kind::Staging, 0, 81}},
      {"dosbox-staging, version 0.83.0-alpha (git abc)\n", {Kind::Staging, 0, 83}},
      {"dosbox-staging, version 1.0.0\n", {Kind::Staging, 1, 0}},
      {"\nDOSBox version 0.74-3, copyright 2002-2019 DOSBox Team.\n", {Kind::Classic, 0, 74}},
      {"DOSBox version 0.74, copyright 2002-2010 DOSBox Team.", {Kind::Classic, 0, 74}},
      // Neither: taken as the current Staging.
      {"", {}},
      {"DOSBox-X version 2024.03.01 SDL2", {}},
      {"dosbox-staging, version unknown", {}},
      {"DOSBox version 0.80.1", {}},
      {"bash: dosbox: command not found", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(dialect_from_version_text(c.text), c.expected) << c.text;
}

TEST(DosboxDialect, CurrentStagingGetsZorConfUnchangedAndOlderStagingItsOwnKeyNames) {
  Settings s;
  s.picture = Picture::Crt;
  const auto current = emulator_config(s, GAME, false);
  ASSERT_TRUE(current);
  EXPECT_EQ(dialect_config({Kind::Staging, 0, 83}, s, GAME, false), current);
  EXPECT_EQ(dialect_config({Kind::Staging, 1, 2}, s, GAME, false), current);

  // 0.82 has cpu_cycles already (and calls cycles deprecated); only 0.81 and older need cycles.
  const auto renamed = [&](std::initializer_list<std::pair<std::string_view, std::string_view>> renames) {
    std::string text = *current;
    for (auto [from, to] : renames) {
      EXPECT_NE(text.find(from), std::string::npos) << from;
      if (text.find(from) != std::string::npos) text.replace(text.find(from), from.size(), to);
    }
    return text;
  };
  const std::pair<std::string_view, std::string_view> window{"window_size = large", "windowresolution = large"};
  const std::pair<std::string_view, std::string_view> shader{"\nshader = crt-auto", "\nglshader = crt-auto"};
  const std::pair<std::string_view, std::string_view> cycles{"cpu_cycles = 8000", "cycles = fixed 8000"};
  EXPECT_EQ(dialect_config({Kind::Staging, 0, 82}, s, GAME, false), renamed({window, shader}));
  EXPECT_EQ(dialect_config({Kind::Staging, 0, 81}, s, GAME, false), renamed({window, shader, cycles}));
  EXPECT_EQ(dialect_config({Kind::Staging, 0, 74}, s, GAME, false), renamed({window, shader, cycles}));

  const platform::Path data = platform::path_from_utf8("/data");
  EXPECT_EQ(dialect_config_path({Kind::Staging, 0, 82}, data), data / "zor.conf");
  EXPECT_EQ(dialect_args({Kind::Staging, 0, 82}, data / "zor.conf"),
            args({"--noprimaryconf", "--nolocalconf", "--conf", "config", "--set", "startup_verbosity=quiet"},
                 data / "zor.conf"));
}

TEST(DosboxDialect, ClassicGetsTheSameMachineInItsOwnWords) {
  const DosboxDialect classic{Kind::Classic, 0, 74};
  Settings s;
  s.fullscreen = true;
  const auto text = dialect_config(classic, s, GAME, false);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "[sdl]\nfullscreen = true\nfullresolution = desktop\nwindowresolution = 1280x960\n"
            "output = opengl\nautolock = false\n\n"
            "[dosbox]\nmachine = ega\nmemsize = 16\n\n"
            "[render]\naspect = true\nscaler = normal2x\n\n"
            "[cpu]\ncore = normal\ncputype = 386\ncycles = fixed 8000\n\n"
            "[serial]\nserial1 = modem listenport:0\n\n"
            "[dos]\nxms = true\nems = true\numb = true\n\n"
            "[autoexec]\nmount x \"/data/My Games/game\"\nx:\ncd \\ZOR\ncall ZORRUN\nexit\n");

  struct Picture_ {
    Picture picture;
    std::string_view lines;
  };
  for (const auto& [picture, lines] :
       {Picture_{Picture::Sharp, "output = opengl\n|aspect = true\nscaler = normal2x\n"},
        Picture_{Picture::PixelPerfect, "output = surface\n|aspect = false\nscaler = normal2x\n"},
        Picture_{Picture::Crt, "output = opengl\n|aspect = true\nscaler = tv2x\n"}}) {
    s.picture = picture;
    s.fullscreen = false;
    const auto t = dialect_config(classic, s, GAME, true);
    ASSERT_TRUE(t);
    const auto bar = lines.find('|');
    EXPECT_NE(t->find(lines.substr(0, bar)), std::string::npos) << *t;
    EXPECT_NE(t->find(lines.substr(bar + 1)), std::string::npos) << *t;
    EXPECT_NE(t->find("fullscreen = false\n"), std::string::npos);
    EXPECT_TRUE(t->ends_with("cd \\ZOR\nZORSETUP\nexit\n")) << *t;
  }
  // The same refusal of a path that would end the quoted mount path.
  EXPECT_FALSE(dialect_config(classic, s, platform::path_from_utf8("/a\"b/game"), false));

  const platform::Path data = platform::path_from_utf8("/data");
  EXPECT_EQ(dialect_config_path(classic, data), data / "zor-classic.conf");
  EXPECT_EQ(dialect_args(classic, data / "zor-classic.conf"), args({"-conf", "config"}, data / "zor-classic.conf"));
}

// A 1024x768 screen must not get a 1280x960 window: its bottom and right would lie off the screen.
TEST(DosboxDialect, ClassicsWindowFitsTheScreenAt4To3) {
  struct Case {
    std::optional<ScreenRoom> room;
    std::string_view size;
  };
  const Case cases[] = {
      {std::nullopt, "1280x960"},    // nothing known of the screen: as ever
      {ScreenRoom{1280, 960}, "1280x960"},
      {ScreenRoom{3840, 2120}, "1280x960"},
      {ScreenRoom{1024, 768}, "1024x768"},
      {ScreenRoom{1024, 728}, "968x726"},   // a taskbar below
      {ScreenRoom{1366, 689}, "916x687"},   // and a title bar: the height decides
      {ScreenRoom{1023, 767}, "1020x765"},  // whole pixels, still 4:3
      {ScreenRoom{768, 1024}, "768x576"},   // a screen turned upright: the width decides
      {ScreenRoom{200, 150}, "320x240"},    // a least size that still shows the game
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classic_window_size(c.room), c.size) << (c.room ? fmt::format("{}x{}", c.room->width, c.room->height) : "none");
    // Never more than the room, where there is one big enough for the least size.
    if (c.room && c.room->width >= 320 && c.room->height >= 240) {
      int w = 0, h = 0;
      ASSERT_EQ(std::sscanf(std::string(c.size).c_str(), "%dx%d", &w, &h), 2);
      EXPECT_LE(w, c.room->width);
      EXPECT_LE(h, c.room->height);
      EXPECT_EQ(w * 3, h * 4);
    }
  }

  // The modes classic DOSBox scales to its window take that size; pixel-perfect's window is
  // the picture's own.
  const DosboxDialect classic{Kind::Classic, 0, 74};
  Settings s;
  for (const auto& [picture, line] : {std::pair{Picture::Sharp, "windowresolution = 1024x768\n"},
                                      std::pair{Picture::Crt, "windowresolution = 1024x768\n"},
                                      std::pair{Picture::PixelPerfect, "windowresolution = original\n"}}) {
    s.picture = picture;
    const auto text = dialect_config(classic, s, GAME, false, ScreenRoom{1024, 768});
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(line), std::string::npos) << *text;
  }
  // Staging's "large" is measured against the desktop by Staging itself.
  s.picture = Picture::Sharp;
  EXPECT_EQ(dialect_config({}, s, GAME, false, ScreenRoom{1024, 768}), emulator_config(s, GAME, false));
}

// Short forms as a volume with 8.3 names would give them.
std::optional<platform::Path> test_short_path(const platform::Path& path) {
  static const std::map<std::string, std::string> SHORT = {
      {"/home/Jaś Иван/data", "/home/JAIVAN~1/data"},
      {"/home/Jaś Иван/data/app/dosbox.exe", "/home/JAIVAN~1/data/app/dosbox.exe"},
      {"/home/O'Brien & 100%/data", "/home/O'BRIE~1/data"},
      {"/home/100%/data", "/home/100%~1/data"},
  };
  const auto found = SHORT.find(platform::display(path));
  if (found == SHORT.end()) return std::nullopt;
  return platform::path_from_utf8(found->second);
}

TEST(DosboxPaths, PlainPathsStandAndOthersTakeTheirShortOrRelativeForm) {
  struct Case {
    std::string_view program, data;
    std::string_view expected_program, expected_data;  // the folder of zor.conf and game as given
    std::string_view working_dir;                      // empty: the data folder
  };
  const Case cases[] = {
      {"/opt/dosbox/dosbox", "/home/O'Brien/My Games/data", "/opt/dosbox/dosbox", "/home/O'Brien/My Games/data", ""},
      // The program by its short form runs in its folder, by that form.
      {"/home/Jaś Иван/data/app/dosbox.exe", "/home/Jaś Иван/data", "/home/JAIVAN~1/data/app/dosbox.exe",
       "/home/JAIVAN~1/data", "/home/JAIVAN~1/data/app"},
      {"/opt/dosbox", "/home/O'Brien & 100%/data", "/opt/dosbox", "/home/O'BRIE~1/data", ""},
      // A short form DOSBox cannot take either, and none at all.
      {"/opt/dosbox", "/home/100%/data", "/opt/dosbox", "", ""},
      {"/home/Jaś Иван/data/app/dosbox.exe", "/home/100%/data", "/home/JAIVAN~1/data/app/dosbox.exe", "", ""},
      // A program without a form DOSBox takes runs in its own folder, whatever the data folder's.
      {"/home/Zoë/dosbox", "/home/O'Brien & 100%/data", "/home/Zoë/dosbox", "/home/O'BRIE~1/data", "/home/Zoë"},
      {"/home/Jaś/dosbox", "/home/Jaś/data", "/home/Jaś/dosbox", "data", "/home/Jaś"},
      {"/opt/dosbox", "/home/a\"b/data", "/opt/dosbox", "", ""},
      {"/opt/dosbox", "/home/tab\there/data", "/opt/dosbox", "", ""},
  };
  for (const auto& c : cases) {
    for (const std::string_view config : {"zor.conf", "zor-classic.conf"}) {
      const platform::Path data_dir = platform::path_from_utf8(c.data);
      const auto paths =
          dosbox_paths(platform::path_from_utf8(c.program), data_dir, platform::path_from_utf8(config), test_short_path);
      const platform::Path data = platform::path_from_utf8(c.expected_data);
      EXPECT_EQ(paths.program, platform::path_from_utf8(c.expected_program)) << c.data;
      EXPECT_EQ(paths.config, data / config) << c.data;
      EXPECT_EQ(paths.game, data / "game") << c.data;
      EXPECT_EQ(paths.working_dir, c.working_dir.empty() ? data_dir : platform::path_from_utf8(c.working_dir)) << c.data;
    }
  }
}

// A volume that keeps no short names: switched off by policy, or often on a second drive. The
// DOSBox the payload carries lies in the data folder, so its own path is one DOSBox cannot read
// either, and it finds its resources only in its working folder.
TEST(DosboxPaths, WithoutShortNamesTheProgramsFolderNamesTheDataFolder) {
  struct Case {
    std::string_view program, data;
    std::string_view config, game, working_dir;  // empty working folder: the data folder
  };
  const Case cases[] = {
      // The payload's DOSBox.
      {"/home/Jaś Иван/ZOR Ascendra/app/0a1b/dosbox/dosbox.exe", "/home/Jaś Иван/ZOR Ascendra", "../../../zor.conf",
       "../../../game", "/home/Jaś Иван/ZOR Ascendra/app/0a1b/dosbox"},
      {"/home/Jaś Иван/ZOR Ascendra/dosbox", "/home/Jaś Иван/ZOR Ascendra/", "zor.conf", "game",
       "/home/Jaś Иван/ZOR Ascendra"},
      {"/home/Jaś/data/100%/dosbox", "/home/Jaś/data", "../zor.conf", "../game", "/home/Jaś/data/100%"},
      // ZOR_DOSBOX outside the data folder: beside it below the same user folder, the way there
      // is one DOSBox takes.
      {"/home/Jaś Иван/DOSBox/dosbox.exe", "/home/Jaś Иван/AppData/Local/ZOR Ascendra",
       "../AppData/Local/ZOR Ascendra/zor.conf", "../AppData/Local/ZOR Ascendra/game", "/home/Jaś Иван/DOSBox"},
      // Its way there passes folders DOSBox cannot read, or there is none (another drive; a
      // program named from the launcher's folder): DOSBox runs in the data folder, where it
      // reads its configuration, and a program it can name finds its resources by its path.
      {"/opt/dosbox/dosbox", "/home/Jaś/data", "zor.conf", "game", ""},
      {"/home/Zoë/dosbox.exe", "/home/Jaś/data", "zor.conf", "game", ""},
      {"/home/Zoë/dosbox.exe", "/home/Jaś/100%/data", "zor.conf", "game", ""},
      {"D:/Jaś/dosbox.exe", "C:/Users/Jaś/data", "zor.conf", "game", ""},
      {"Jaś/dosbox.exe", "/home/Jaś/data", "zor.conf", "game", ""},
  };
  for (const auto& c : cases) {
    const platform::Path program = platform::path_from_utf8(c.program);
    const platform::Path data_dir = platform::path_from_utf8(c.data);
    const auto paths = dosbox_paths(program, data_dir, "zor.conf", no_short_path);
    EXPECT_EQ(paths.program, program) << c.program;
    EXPECT_EQ(paths.config, platform::path_from_utf8(c.config)) << c.program;
    EXPECT_EQ(paths.game, platform::path_from_utf8(c.game)) << c.program;
    EXPECT_EQ(paths.working_dir, c.working_dir.empty() ? data_dir : platform::path_from_utf8(c.working_dir))
        << c.program;
    // Whatever the form, it names the data folder's own files from where DOSBox runs.
    if (paths.config.is_relative()) {
      EXPECT_EQ((paths.working_dir / paths.config).lexically_normal(), (data_dir / "zor.conf").lexically_normal())
          << c.program;
    }
  }
}

TEST(DosboxPaths, TheRunIsStartedWithTheFormsChosen) {
  const Settings s;
  for (const DosboxDialect dialect : {DosboxDialect{}, DosboxDialect{Kind::Classic, 0, 74}}) {
    const bool classic = dialect.kind == Kind::Classic;
    const platform::Path data = platform::path_from_utf8("/home/Jaś/data");
    const auto start = dosbox_start(dialect, s, platform::path_from_utf8("/usr/bin/dosbox"), data, false, std::nullopt, test_short_path);
    ASSERT_TRUE(start);
    // Written where the launcher keeps it, named to DOSBox from its working folder.
    EXPECT_EQ(start->config_file, dialect_config_path(dialect, data));
    const platform::Path name = start->config_file.filename();
    EXPECT_EQ(start->args, dialect_args(dialect, name));
    EXPECT_NE(start->config.find("\nmount x \"game\"\nx:\n"), std::string::npos) << start->config;
    EXPECT_EQ(start->program, platform::path_from_utf8("/usr/bin/dosbox"));
    EXPECT_EQ(start->working_dir, data);
    EXPECT_EQ(name, classic ? "zor-classic.conf" : "zor.conf");
  }
  // The payload's DOSBox on a volume without short names: the configuration and the mount line
  // name the data folder from the program's folder.
  const platform::Path data = platform::path_from_utf8("/home/Jaś/data");
  const platform::Path carried = data / "app" / "0a1b" / "dosbox" / "dosbox.exe";
  const auto up = dosbox_start({}, s, carried, data, false, std::nullopt, no_short_path);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->config_file, data / "zor.conf");
  EXPECT_EQ(up->args, dialect_args({}, platform::path_from_utf8("../../../zor.conf").lexically_normal()));
  EXPECT_NE(up->config.find("\nmount x \"" + platform::display(platform::path_from_utf8("../../../game").lexically_normal()) + "\"\n"),
            std::string::npos)
      << up->config;
  EXPECT_EQ(up->program, carried);
  EXPECT_EQ(up->working_dir, carried.parent_path());

  const platform::Path plain = platform::path_from_utf8("/home/jas/data");
  const auto start = dosbox_start({}, s, platform::path_from_utf8("/usr/bin/dosbox"), plain, true, std::nullopt, test_short_path);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->config, *emulator_config(s, plain / "game", true));
  EXPECT_EQ(start->args, dialect_args({}, plain / "zor.conf"));
}

// The question as DOSBox gets it, in a stand-in that answers as it is told.
class DialectProbeTest : public ::testing::Test {
 protected:
  std::optional<DosboxDialect> probe(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return probe_dialect(program, {}, temp / "data" / "dosbox-probe", temp / "data", limit);
  }

  test::TempDir temp{"dialect"};
  platform::Path program = test::sibling_program("zor_fake_dosbox");
  platform::Path home = temp / "home";
  test::ScopedEnv home_env{"HOME", home.native()};
  test::ScopedEnv no_xdg{"XDG_CONFIG_HOME", std::nullopt};
  test::ScopedEnv version{"ZOR_FAKE_DOSBOX_VERSION", std::nullopt};
  test::ScopedEnv version_hold{"ZOR_FAKE_DOSBOX_VERSION_HOLD", std::nullopt};

  void SetUp() override {
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(temp / "data");
  }
  void answer(std::string_view text) { platform::set_env("ZOR_FAKE_DOSBOX_VERSION", platform::os_from_utf8(text)); }
};

TEST_F(DialectProbeTest, AnAnswerIsTheDialectAndNoAnswerIsNone) {
  answer("DOSBox version 0.74-3, copyright");
  EXPECT_EQ(probe(), (DosboxDialect{Kind::Classic, 0, 74}));
  answer("DOSBox-X version 2024.03.01 SDL2");
  EXPECT_EQ(probe(), DosboxDialect{}) << "an answer of another kind counts as the current Staging";
  answer("");
  EXPECT_EQ(probe(), std::nullopt) << "it said nothing";
  answer("hang");
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(probe(std::chrono::milliseconds(300)), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30)) << "stopped, not waited for";
  program = temp / "no such program";
  EXPECT_EQ(probe(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(temp / "data" / "dosbox-probe")) << "the scratch folder goes again";
}

// Staging given only --version writes the player's primary configuration; with --noprimaryconf
// it still makes its configuration folder, which the probe has it make in its scratch folder.
TEST_F(DialectProbeTest, WritesNothingInThePlayersFolders) {
  answer("dosbox-staging, version 0.83.0");
  EXPECT_EQ(probe(), DosboxDialect{});
  EXPECT_EQ(test::snapshot(home), (std::map<std::string, std::string>{}));
  if (PLATFORM_NAME == "windows" || test::STAGING_DOSBOX.empty()) return;
  // The real one, where it is at hand.
  program = platform::path_from_utf8(test::STAGING_DOSBOX);
  EXPECT_EQ(probe(), DosboxDialect{});
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(home, ec)) << test::snapshot(home).size() << " entries in HOME";
}

// A wrapper that does not exec: stopping the probe stops what it started too, which would
// otherwise run on (and write into the file the probe gave it).
TEST_F(DialectProbeTest, GivingUpStopsEverythingTheProgramStarted) {
  const platform::Path marker = temp / "still running";
  answer("wrap:" + platform::display(marker));
  EXPECT_EQ(probe(std::chrono::milliseconds(500)), std::nullopt);
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the started copy writes after 1.5 s
  EXPECT_FALSE(std::filesystem::exists(marker)) << "the program the wrapper started ran on";
}

// An answer is kept while the program file stays as it was; no answer is not kept.
TEST_F(DialectProbeTest, AnAnswerHoldsWhileTheProgramIsUnchanged) {
  const platform::Path dosbox = temp / ("dosbox" + std::string(EXE_SUFFIX));
  std::filesystem::copy_file(program, dosbox);
  RuntimePaths runtime{dosbox, temp / "files"};
  EXPECT_FALSE(dialect_known(runtime));
  answer("dosbox-staging, version 0.82.1");
  EXPECT_EQ(take_dialect_probe(runtime, ask_dialect(runtime, temp / "data", std::chrono::seconds(20))),
            (DosboxDialect{Kind::Staging, 0, 82}));
  EXPECT_TRUE(dialect_known(runtime));
  EXPECT_EQ(runtime.dialect, (DosboxDialect{Kind::Staging, 0, 82}));

  // Replaced by another build at the same path.
  std::filesystem::remove(dosbox);
  std::filesystem::copy_file(program, dosbox);
  test::write(dosbox, test::read(dosbox) + "x");
  EXPECT_FALSE(dialect_known(runtime));

  answer("");
  EXPECT_EQ(take_dialect_probe(runtime, ask_dialect(runtime, temp / "data", std::chrono::seconds(20))),
            DosboxDialect{}) << "this run goes ahead as the current Staging";
  EXPECT_FALSE(dialect_known(runtime)) << "and the next one asks again";

  // An answer about a program the runtime no longer names is not kept.
  DialectProbe other{temp / "other", platform::file_stamp(dosbox).value(), DosboxDialect{Kind::Classic, 0, 74}};
  EXPECT_EQ(take_dialect_probe(runtime, other), (DosboxDialect{Kind::Classic, 0, 74}));
  EXPECT_FALSE(dialect_known(runtime));
}

}  // namespace
}  // namespace zor
