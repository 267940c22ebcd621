// The road of a game on this machine, in Debian's classic dosbox and in the Linux build of DOSBox
// Staging: the launcher's own run_emulator asks the emulator what it is, prepares the game
// folder, writes the configuration in that emulator's words and starts it; ZORRUN.BAT runs
// ZOR.COM, which dials the development Hall through the emulated modem, logs in with the saved
// key and leaves; poll_emulator then reports the farewell. A call that fails, or a server text the
// Hall program cannot use, ends with the launcher saying so.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>
#include <tuple>

#include "dos_run.hpp"
#include "game/emulator.hpp"
#include "game/game_copy.hpp"
#include "game/game_folder.hpp"
#include "hall_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/test_paths.hpp"

namespace zor::test {
namespace {

enum class Emulator { Classic, Staging };

const char* emulator_name(Emulator emulator) { return emulator == Emulator::Classic ? "classic" : "staging"; }
void PrintTo(Emulator emulator, std::ostream* out) { *out << emulator_name(emulator); }

// The emulator, and the folder of the player's own below which the data folder lies (none: a
// plain one).
using ChainParam = std::tuple<Emulator, std::string_view>;

class PlayChainBase : public ::testing::Test {
 protected:
  PlayChainBase(Emulator emulator, std::string_view user)
      : emulator_(emulator), data_(dir_.path() / platform::path_from_utf8(user) / "data") {}

  void SetUp() override {
    if (emulator_ == Emulator::Classic) {
      dosbox_ = find_dosbox();
      if (!dosbox_) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    } else {
      if (STAGING_DOSBOX.empty())
        GTEST_SKIP() << "DOSBox Staging's Linux build was not found at configure time (ZOR_STAGING_ARCHIVES)";
      dosbox_ = platform::path_from_utf8(STAGING_DOSBOX);
      ASSERT_TRUE(std::filesystem::is_regular_file(*dosbox_)) << STAGING_DOSBOX;
    }
  }

  // Prepares the game folder for a player who saved account and password with ZORSETUP, plays
  // with the scripted keys through the launcher and returns the status it ends with.
  StatusMessage play(const RunningHall& hall, std::string_view keys) {
    return play(fmt::format(" 127.0.0.1:{} ", hall.port()), keys);
  }
  StatusMessage play(const std::string& server, std::string_view keys) {
    Settings settings;
    settings.server = server;
    Runtime runtime = RuntimePaths{*dosbox_, platform::Path(DOS_FILES)};
    // Only the test's keys and screen log come before the launcher's configuration: a second
    // file whose start-up lines run first. Staging draws without OpenGL's shaders, which cost a
    // lot in software; the picture is not looked at.
    const bool staging = emulator_ == Emulator::Staging;
    write(dir_ / "keys.conf", std::string(staging ? "[sdl]\noutput = texture\n\n" : "") +
                                  "[mixer]\nnosound = true\n\n[autoexec]\nSET ZORKEYS=X:\\ZOR\\KEYS.TXT\n"
                                  "SET ZORLOG=X:\\ZOR\\SCREEN.TXT\n");
    runtime->emulator_lead = {staging ? "--conf" : "-conf", (dir_ / "keys.conf").native()};
    GameContext game{data_, settings, runtime};
    std::filesystem::create_directories(game_dir(data_));  // where the player's copy would be
    auto prepared = prepare_game_folder(game, false);
    if (!prepared) return fails(prepared.error());

    // ZORSETUP's lines, where it puts them: before the launcher's.
    const platform::Path cfg = game_dir(data_) / "ZOR.CFG";
    std::string text = read(cfg);
    const auto port_line = text.find("PORT=");
    if (port_line == std::string::npos) return fails("no PORT line in " + text);
    auto key = hall::derive_login_key("Tester", "letmein");
    if (!key) return fails(key.error());
    text.insert(port_line, "ACCOUNT=Tester\r\nKEY=" + hall::key_text(*key) + "\r\n");
    write(cfg, text);
    write(game_dir(data_) / "KEYS.TXT", keys);

    std::optional<EmulatorProcess> held;
    const StatusMessage started = run_emulator(game, held, false);
    EXPECT_EQ(started, StatusMessage::ok("Playing. Close the game window or leave the Hall to come back here."));
    EXPECT_EQ(read(cfg), text) << "the saved lines survive the preparation before every start";
    const DosboxDialect expected = staging ? DosboxDialect{} : DosboxDialect{DosboxDialect::Kind::Classic, 0, 74};
    EXPECT_EQ(runtime->dialect, expected);
    if (!held) return started;
    // Staging's emulated time can run at a third of wall time on a loaded machine.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(staging ? 180 : 40);
    for (;;) {
      if (auto ended = poll_emulator(held)) {
        EXPECT_FALSE(std::filesystem::exists(game_dir(data_) / "ZORRUN.END")) << "the ending is removed once read";
        return *ended;
      }
      if (std::chrono::steady_clock::now() > give_up) {
        held->process.stop();
        return fails("dosbox did not end in time\n" + read(data_ / "dosbox.log"));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  static StatusMessage fails(const std::string& why) {
    ADD_FAILURE() << why;
    return StatusMessage::error(why);
  }

  std::string screen() { return platform::read_file(game_dir(data_) / "SCREEN.TXT").value_or(""); }

  Emulator emulator_;
  std::optional<platform::Path> dosbox_;
  TempDir dir_;
  platform::Path data_;
  // No window, no sound device; dosbox keeps its own files in $HOME, Staging in XDG's folders.
  ScopedEnv home_{"HOME", dir_.path().native()};
  ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").native()};
  ScopedEnv data_home_{"XDG_DATA_HOME", (dir_ / "share").native()};
  ScopedEnv cache_{"XDG_CACHE_HOME", (dir_ / "cache").native()};
  ScopedEnv video_{"SDL_VIDEODRIVER", platform::os_from_utf8("dummy")};
  ScopedEnv audio_{"SDL_AUDIODRIVER", platform::os_from_utf8("dummy")};
};

class PlayChain : public PlayChainBase, public ::testing::WithParamInterface<Emulator> {
 protected:
  PlayChain() : PlayChainBase(GetParam(), "") {}
};

// Players whose user names DOSBox cannot read in a path as it stands.
class PlayChainInUserFolder : public PlayChainBase, public ::testing::WithParamInterface<ChainParam> {
 protected:
  PlayChainInUserFolder() : PlayChainBase(std::get<0>(GetParam()), std::get<1>(GetParam())) {}
};

hall::HallOptions options(bool offer_update) {
  hall::HallOptions o;
  o.offer_update = offer_update;
  o.linger = std::chrono::seconds(5);
  return o;
}

TEST_P(PlayChain, SavedKeyLogsInAndQLeaves) {
  RunningHall hall(options(false), store_with("Tester", "letmein"));
  EXPECT_EQ(play(hall, "Q"), StatusMessage::ok("Game closed. Farewell - may your road be safe."));
  const auto events = hall.events();
  EXPECT_EQ(count(events, "login Tester"), 1);
  EXPECT_EQ(count(events, "leave Tester"), 1);
  EXPECT_EQ(count(events, "closed"), 1);
  const std::string shown = screen();
  EXPECT_NE(shown.find("(saved password)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Hail, Tester"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Farewell - may your road be safe."), std::string::npos) << shown;
}

// ZOR.COM says why on its screen and waits for a key; the launcher then says what to try.
TEST_P(PlayChain, AFailedCallOrAnUnusableServerIsNoFarewell) {
  struct Case {
    std::string_view name;
    std::string server;
    std::string_view shown;
    StatusMessage expected;
  };
  const Case cases[] = {
      {"nothing listens", fmt::format("127.0.0.1:{}", closed_port()), "The call failed: NO CARRIER",
       StatusMessage::error(
           "The call to the server failed. Check the server under Advanced and your internet connection.")},
      {"an address ZOR.COM cannot dial", "http://127.0.0.1:5000", "ZOR.CFG has no usable PHONE line",
       StatusMessage::error("The Hall program's set-up is wrong (the DOSBox window said what). Check the server under "
                            "Advanced, or press \"Repair game files\".")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(game_dir(data_) / "SCREEN.TXT");
    EXPECT_EQ(play(c.server, "x"), c.expected) << read(data_ / "dosbox.log");
    EXPECT_NE(screen().find(c.shown), std::string::npos) << screen();
  }
}

TEST_P(PlayChain, RestartRunsTheHallProgramAgain) {
  RunningHall hall(options(true), store_with("Tester", "letmein"));
  // Y accepts the update offer; the restarted ZOR.COM reads the keys from the start, and the Hall
  // menu ignores the Y before the Q.
  EXPECT_EQ(play(hall, "YQ"), StatusMessage::ok("Game closed. Farewell - may your road be safe."));
  const auto events = hall.events();
  EXPECT_EQ(count(events, "restart Tester"), 1);
  EXPECT_EQ(count(events, "login Tester"), 2) << "ZORRUN.BAT starts ZOR.COM again after exit code 6";
  EXPECT_EQ(count(events, "leave Tester"), 1);
  const std::string shown = screen();
  EXPECT_NE(shown.find("starting it again"), std::string::npos) << shown;
}

TEST_P(PlayChainInUserFolder, SavedKeyLogsInAndQLeaves) {
  RunningHall hall(options(false), store_with("Tester", "letmein"));
  EXPECT_EQ(play(hall, "Q"), StatusMessage::ok("Game closed. Farewell - may your road be safe."))
      << read(data_ / "dosbox.log");
  const auto events = hall.events();
  EXPECT_EQ(count(events, "login Tester"), 1);
  EXPECT_EQ(count(events, "leave Tester"), 1);
  EXPECT_NE(screen().find("Hail, Tester"), std::string::npos) << screen();
}

INSTANTIATE_TEST_SUITE_P(Emulators, PlayChainInUserFolder,
                         ::testing::Combine(::testing::Values(Emulator::Classic, Emulator::Staging),
                                            ::testing::Values("Jaś Иван", "O'Brien & 100%")),
                         [](const auto& info) {
                           const std::string_view user = std::get<1>(info.param);
                           return std::string(emulator_name(std::get<0>(info.param))) +
                                  (user.starts_with("Ja") ? "_non_ascii" : "_percent");
                         });

INSTANTIATE_TEST_SUITE_P(Emulators, PlayChain, ::testing::Values(Emulator::Classic, Emulator::Staging),
                         [](const auto& info) { return std::string(emulator_name(info.param)); });

}  // namespace
}  // namespace zor::test
