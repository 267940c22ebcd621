// Which DOSBox is driven how: the answer to --version, the configuration and command line of
// each dialect, and the question itself asked of a stand-in.
#include <gtest/gtest.h>

#include "game/dosbox_dialect.hpp"
#include "game/emulator.hpp"
#include "support/temp_dir.hpp"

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

  std::string older = *current;
  for (auto [from, to] : {std::pair{"window_size = large", "windowresolution = large"},
                          std::pair{"\nshader = crt-auto", "\nglshader = crt-auto"},
                          std::pair{"cpu_cycles = 8000", "cycles = fixed 8000"}}) {
    ASSERT_NE(older.find(from), std::string::npos) << from;
    older.replace(older.find(from), std::string_view(from).size(), to);
  }
  EXPECT_EQ(dialect_config({Kind::Staging, 0, 82}, s, GAME, false), older);
  EXPECT_EQ(dialect_config({Kind::Staging, 0, 81}, s, GAME, false), older);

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

TEST(DosboxDialect, TheProbeAsksTheProgramAndGivesUpOnOneThatHangs) {
  test::TempDir temp("dialect");
  RuntimePaths runtime{test::sibling_program("zor_fake_dosbox"), temp.path()};
  const platform::Path scratch = temp / "dosbox.log";
  {
    test::ScopedEnv v("ZOR_FAKE_DOSBOX_VERSION", platform::os_from_utf8("DOSBox version 0.74-3, copyright"));
    EXPECT_EQ(probe_dialect(runtime, scratch, temp.path(), std::chrono::seconds(10)),
              (DosboxDialect{Kind::Classic, 0, 74}));
  }
  {
    test::ScopedEnv v("ZOR_FAKE_DOSBOX_VERSION", platform::os_from_utf8("hang"));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(probe_dialect(runtime, scratch, temp.path(), std::chrono::milliseconds(300)), DosboxDialect{});
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30)) << "stopped, not waited for";
  }
  runtime.emulator = temp / "no such program";
  EXPECT_EQ(probe_dialect(runtime, scratch, temp.path(), std::chrono::seconds(1)), DosboxDialect{});
}

}  // namespace
}  // namespace zor
