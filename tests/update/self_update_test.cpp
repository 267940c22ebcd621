#include <gtest/gtest.h>

#include "core/build_constants.hpp"
#include "core/data_folder.hpp"
#include "update/self_update.hpp"
#include "update/update_state.hpp"
#include "update_fixture.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::entry_for;

struct SelfUpdateTest : test::UpdateServerTest {
  const std::string program = std::string(200000, 'P') + "new launcher";
  LauncherOffer offer{"0.3.0", entry_for("ZORAscendra-0.3.0.exe", program, std::string(PLATFORM_NAME))};
  fs::path installed = installed_program_path(dir.path());
  fs::path fresh = dir / new_program_name();
  fs::path old = dir / old_program_name();

  SelfUpdateOutcome update(DownloadProgress& progress) {
    Agent agent = client();
    return run_launcher_update(agent, offer, dir.path(), progress);
  }
  SelfUpdateOutcome update() {
    DownloadProgress progress{0};
    return update(progress);
  }
};

TEST_F(SelfUpdateTest, NewProgramReplacesTheInstalledOneWhichIsKeptAside) {
  server.put_file(offer.entry.name, program);
  test::write(installed, "running launcher");
  test::write(old, "launcher of the update before");
  test::write(dir / "update/left over", "x");
  DownloadProgress progress{0};
  const auto outcome = update(progress);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, installed);
  EXPECT_EQ(progress.load(), program.size());
  EXPECT_EQ(requested(), std::vector<std::string>{"ZORAscendra-0.3.0.exe"}) << "directly below the base";
  EXPECT_EQ(test::snapshot(dir.path()),
            (std::map<std::string, std::string>{{installed_program_name(), program},
                                                {old_program_name(), "running launcher"}}));
}

TEST_F(SelfUpdateTest, WithoutAnInstalledProgramTheNewOneSimplyArrives) {
  server.put_file(offer.entry.name, program);
  ASSERT_TRUE(update());
  EXPECT_EQ(test::snapshot(dir.path()),
            (std::map<std::string, std::string>{{installed_program_name(), program}}));
}

TEST_F(SelfUpdateTest, DownloadThatDoesNotMatchTouchesNothing) {
  const std::string mismatch = fmt::format("The download doesn't match what {} signed - nothing was changed.", SITE);
  std::string other = program;
  other[1000] = 'Q';
  const struct {
    const char* what;
    std::string served;
    std::string error;
  } cases[] = {
      {"one byte long", program + "!", offer.entry.name + ": bigger than expected"},
      {"one byte short", program.substr(1), mismatch},
      {"wrong digest", other, mismatch},
  };
  test::write(installed, "running launcher");
  const auto before = test::snapshot(dir.path());
  for (const auto& c : cases) {
    server.put_file(offer.entry.name, c.served);
    EXPECT_EQ(test::error_of(update()), c.error) << c.what;
    EXPECT_EQ(test::snapshot(dir.path()), before) << c.what;
  }
  server.put(offer.entry.name, test::Reply::with_status(404));
  const auto missing = update();
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with(offer.entry.name + ": ")) << missing.error();
  EXPECT_EQ(test::snapshot(dir.path()), before);
}

TEST(SelfUpdatePercent, IsWholeAndNeverDividesByZero) {
  EXPECT_EQ(download_percent(100, 200), 50u);
  EXPECT_EQ(download_percent(199, 200), 99u);
  EXPECT_EQ(download_percent(7, 0), 700u);
  EXPECT_EQ(download_percent(0, 0), 0u);
  EXPECT_EQ(download_percent(201, 200), 100u);
  EXPECT_EQ(download_percent(300, 200), 150u) << "a server sending too much shows past 100 for a moment";
}

// The whole road the window takes: "Update now", progress, outcome, the new program started.
TEST_F(SelfUpdateTest, WorkerOutcomeStartsTheNewProgram) {
  const std::string starter = test::read(test::sibling_program("zor_argdump"));
  offer.entry = entry_for("ZORAscendra-0.3.0.exe", starter, std::string(PLATFORM_NAME));
  server.put_file(offer.entry.name, starter);
  const fs::path out = dir / "started.txt";
  test::ScopedEnv dump("ZOR_ARGDUMP_OUT", out.native());

  UpdateState state;
  state.base = server.base();
  EXPECT_FALSE(start_self_update(state, dir.path())) << "nothing is offered";
  state.launcher_offer = offer;
  ASSERT_TRUE(start_self_update(state, dir.path()));
  EXPECT_FALSE(start_self_update(state, dir.path())) << "one at a time";
  EXPECT_TRUE(state.awaiting_worker());
  std::optional<SelfUpdateEnd> end;
  for (int i = 0; i < 600 && !end; ++i) {
    const auto percent = self_update_percent(state);
    ASSERT_TRUE(percent);
    EXPECT_LE(*percent, 100u);
    end = take_self_update_outcome(state);
    if (!end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->close_window) << (end->status ? end->status->text : "");
  EXPECT_FALSE(state.launcher_download);
  EXPECT_TRUE(state.launcher_offer) << "the offer stays";
  for (int i = 0; i < 200 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(test::read(out), "") << "started without arguments";
}

TEST_F(SelfUpdateTest, WorkerFailureBecomesTheStatusAndTheOfferStays) {
  UpdateState state;
  state.base = server.base();
  state.launcher_offer = offer;  // nothing served: 404
  ASSERT_TRUE(start_self_update(state, dir.path()));
  std::optional<SelfUpdateEnd> end;
  for (int i = 0; i < 600 && !(end = take_self_update_outcome(state)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(end && end->status);
  EXPECT_FALSE(end->close_window);
  EXPECT_TRUE(end->status->is_error);
  EXPECT_TRUE(end->status->text.starts_with("The update didn't work: " + offer.entry.name + ": "))
      << end->status->text;
  EXPECT_TRUE(state.launcher_offer);
  EXPECT_TRUE(start_self_update(state, dir.path())) << "the player can try again";
  for (int i = 0; i < 600 && !take_self_update_outcome(state); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Closing the window in the middle of a download the server has stopped sending: the owner stops
// the worker and waits for it, well before the request's own ten-minute limit, and nothing of the
// download is left in the data folder.
TEST_F(SelfUpdateTest, ClosingDuringAStalledDownloadStopsTheWorkerAndLeavesNothing) {
  server.put(offer.entry.name, test::Reply::with_body(program).stalling());
  test::write(installed, "installed launcher");
  std::chrono::steady_clock::duration took{};
  {
    UpdateState state;
    state.base = server.base();
    state.launcher_offer = offer;
    ASSERT_TRUE(start_self_update(state, dir.path()));
    for (int i = 0; i < 500 && state.launcher_download->progress->load() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(state.launcher_download->progress->load(), 0u) << "the download is under way";
    const auto closing = std::chrono::steady_clock::now();
    state.stop_workers();
    took = std::chrono::steady_clock::now() - closing;
    const auto end = take_self_update_outcome(state);
    ASSERT_TRUE(end) << "the stopped worker has ended";
    EXPECT_FALSE(end->close_window) << "nothing was swapped in";
  }
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(test::snapshot(dir.path()), (std::map<std::string, std::string>{{installed_program_name(), "installed launcher"}}));
}

}  // namespace
}  // namespace zor
