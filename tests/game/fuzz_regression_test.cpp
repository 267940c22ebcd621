// Inputs the fuzz targets found faults with, kept as cases of the normal suite.
#include <gtest/gtest.h>

#include "game/game_folder.hpp"
#include "core/build_constants.hpp"

namespace zor {
namespace {

// A line feed inside the server setting (settings.json edited by hand) gave ZOR.CFG a line of its
// own after PHONE, and every later rewrite kept that line and added it once more.
TEST(ZorCfgFuzzRegression, ALineFeedInTheServerNeverReachesTheFile) {
  struct Case {
    const char* server;
    std::string_view phone;
  };
  const Case cases[] = {
      {"hall.example.org:5001\nPORT=2", "hall.example.org:5001"},
      {"  \n host:1 \r\nSPEED=300\n", "host:1"},
      {"\x07\n!", "\x07"},
      {" \r\n \n", DEFAULT_SERVER},
  };
  for (const auto& c : cases) {
    const std::string once = zor_cfg_text("NAME=Ulf\r\n", c.server);
    EXPECT_EQ(once, "NAME=Ulf\r\nPORT=1\r\nCONNECT=INTERNET\r\nPHONE=" + std::string(c.phone) + "\r\nSPEED=19200\r\n")
        << c.server;
    EXPECT_EQ(zor_cfg_text(once, c.server), once) << c.server;
  }
}

}  // namespace
}  // namespace zor
