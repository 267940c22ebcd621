// The road of a game on this machine: the launcher prepares the game folder and writes zor.conf,
// classic dosbox runs ZORRUN.BAT, and ZOR.COM dials the development Hall through the emulated
// modem, logs in with the saved key and leaves.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dos_run.hpp"
#include "game/emulator.hpp"
#include "game/game_copy.hpp"
#include "game/game_folder.hpp"
#include "hall_fixture.hpp"
#include "support/temp_dir.hpp"

namespace zor::test {
namespace {

class PlayChain : public ::testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = find_dosbox();
    if (!dosbox_) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
  }

  // Prepares the game folder for a player who saved account and password with ZORSETUP, plays
  // with the scripted keys and returns the emulator's exit code.
  int play(const RunningHall& hall, std::string_view keys) {
    Settings settings;
    settings.server = fmt::format(" 127.0.0.1:{} ", hall.port());
    const Runtime runtime = RuntimePaths{dir_ / "dosbox.exe", platform::Path(ZOR_DOS_FILES)};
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
    prepared = prepare_game_folder(game, false);  // as before every start: the lines must survive
    if (!prepared) return fails(prepared.error());
    EXPECT_EQ(read(cfg), text);

    write(game_dir(data_) / "KEYS.TXT", keys);
    auto conf = emulator_config(settings, data_ / "game", false);
    if (!conf) return fails(conf.error());
    write(dir_ / "classic.conf",
          classic_config(*conf, {"SET ZORKEYS=X:\\ZOR\\KEYS.TXT", "SET ZORLOG=X:\\ZOR\\SCREEN.TXT"}));
    const DosboxRun run = run_dosbox(*dosbox_, dir_ / "classic.conf", dir_.path(), std::chrono::seconds(40));
    EXPECT_NE(run.exit_code, 124) << "dosbox was stopped by the time limit\n" << run.output;
    return run.exit_code;
  }

  static int fails(const std::string& why) {
    ADD_FAILURE() << why;
    return -1;
  }

  std::string screen() { return platform::read_file(game_dir(data_) / "SCREEN.TXT").value_or(""); }

  std::optional<platform::Path> dosbox_;
  TempDir dir_;
  platform::Path data_ = dir_ / "data";
};

hall::HallOptions options(bool offer_update) {
  hall::HallOptions o;
  o.offer_update = offer_update;
  o.linger = std::chrono::seconds(5);
  return o;
}

long count(const std::vector<std::string>& events, std::string_view event) {
  return std::count(events.begin(), events.end(), event);
}

TEST_F(PlayChain, SavedKeyLogsInAndQLeaves) {
  RunningHall hall(options(false), store_with("Tester", "letmein"));
  EXPECT_EQ(play(hall, "Q"), 0);
  const auto events = hall.events();
  EXPECT_EQ(count(events, "login Tester"), 1);
  EXPECT_EQ(count(events, "leave Tester"), 1);
  EXPECT_EQ(count(events, "closed"), 1);
  const std::string shown = screen();
  EXPECT_NE(shown.find("(saved password)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Hail, Tester"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Farewell - may your road be safe."), std::string::npos) << shown;
}

TEST_F(PlayChain, RestartRunsTheHallProgramAgain) {
  RunningHall hall(options(true), store_with("Tester", "letmein"));
  // Y accepts the update offer; the restarted ZOR.COM reads the keys from the start, and the Hall
  // menu ignores the Y before the Q.
  EXPECT_EQ(play(hall, "YQ"), 0);
  const auto events = hall.events();
  EXPECT_EQ(count(events, "restart Tester"), 1);
  EXPECT_EQ(count(events, "login Tester"), 2) << "ZORRUN.BAT starts ZOR.COM again after exit code 6";
  EXPECT_EQ(count(events, "leave Tester"), 1);
  const std::string shown = screen();
  EXPECT_NE(shown.find("starting it again"), std::string::npos) << shown;
}

}  // namespace
}  // namespace zor::test
