// ZOR.COM's hang-up on a modem that needs DTR low for a while: the restart after an accepted
// update must find the modem back in command mode, not still connected to the Hall.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dos_run.hpp"
#include "game/game_folder.hpp"
#include "hall_fixture.hpp"
#include "login_key.hpp"
#include "slow_modem.hpp"
#include "support/temp_dir.hpp"
#include "support/test_paths.hpp"

namespace zor::test {
namespace {

std::string lines(const std::vector<std::string>& events) {
  std::string out;
  for (const auto& e : events) out += e + "\n";
  return out;
}

TEST(SlowHangUp, RestartAfterTheUpdateDialsAgain) {
  const auto dosbox = find_dosbox();
  if (!dosbox) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";

  hall::HallOptions options;
  options.offer_update = true;  // the default linger keeps the Hall's end open long past the restart
  RunningHall hall(options, store_with("Tester", "letmein"));
  SlowModem modem(hall.port());

  TempDir dir;
  const platform::Path folder = dir / "x";
  std::filesystem::create_directories(folder);
  for (const char* name : {"ZOR.COM", "HALL.DAX"}) {
    std::error_code ec;
    std::filesystem::copy_file(platform::Path(DOS_FILES) / name, folder / name, ec);
    ASSERT_FALSE(ec) << platform::error_text(ec);
  }
  auto key = hall::derive_login_key("Tester", "letmein");
  ASSERT_TRUE(key) << key.error();
  write(folder / "ZOR.CFG", fmt::format("ACCOUNT=Tester\r\nKEY={}\r\nPORT=1\r\nCONNECT=INTERNET\r\n"
                                        "PHONE=127.0.0.1:{}\r\nSPEED=19200\r\n",
                                        hall::key_text(*key), hall.port()));
  write(folder / "ZORRUN.BAT", ZORRUN_BAT);
  // Y accepts the update; the restarted ZOR.COM reads the keys from the start again, and the Hall
  // menu ignores the Y before the Q.
  write(folder / "KEYS.TXT", "YQ");

  std::string conf = classic_config_for(folder, {"SET ZORKEYS=X:\\KEYS.TXT", "SET ZORLOG=X:\\SCREEN.TXT", "CALL ZORRUN"});
  const std::string own_modem = "serial1 = modem listenport:0";
  const auto at = conf.find(own_modem);
  ASSERT_NE(at, std::string::npos) << conf;
  conf.replace(at, own_modem.size(), "serial1 = " + modem.serial_setting());
  write(dir / "classic.conf", conf);

  const DosboxRun run = run_dosbox(*dosbox, dir / "classic.conf", dir.path(), std::chrono::seconds(60));
  EXPECT_EQ(run.exit_code, 0) << run.output;

  const auto events = hall.events();
  const std::string shown = platform::read_file(folder / "SCREEN.TXT").value_or("");
  EXPECT_EQ(count(events, "restart Tester"), 1);
  EXPECT_EQ(count(events, "login Tester"), 2) << "ZORRUN.BAT starts ZOR.COM again after exit code 6";
  EXPECT_EQ(count(events, "leave Tester"), 1);
  EXPECT_FALSE(shown.contains("does not answer"));
  EXPECT_EQ(count(modem.events(), "hang-up"), 2) << "both runs of ZOR.COM hang up the call";
  if (::testing::Test::HasFailure())
    ADD_FAILURE() << "Hall:\n" << lines(events) << "modem:\n" << lines(modem.events()) << "screen:\n" << shown;
}

}  // namespace
}  // namespace zor::test
