/*
 * Runs the update check against a local server and looks at the offers, the downloaded bytes, the
 * error texts and the paths asked for. publish_launcher() and publish_hall() fill the server, and
 * check() runs one check in the test's own thread. The launcher part and the Hall part are
 * expected to succeed or fail independently of each other. One test runs the check in a worker
 * instead and takes its report up through UpdateState, and the last one tries the one-message
 * channel by itself.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/build_constants.hpp"
#include "core/dos_programs.hpp"
#include "update/update_check.hpp"
#include "update/update_state.hpp"
#include "update_fixture.hpp"

namespace zor {
namespace {

using test::entry_for;

// Differs from PLATFORM_NAME on every system, so an entry for it never fits the running launcher.
const std::string OTHER_PLATFORM = PLATFORM_NAME == "windows" ? "linux" : "windows";

struct UpdateCheckTest : test::UpdateServerTest {
  const std::string zor_com = "new hall program";
  const std::string hall_dax = std::string(3000, 'H');
  const std::string setup_com = "new setup";

  void publish_launcher(const std::string& version, const std::string& platform) {
    put_manifest(LAUNCHER_MANIFEST, LAUNCHER_MAGIC,
                 {version, {entry_for("ZORAscendra-" + version + ".exe", "program", platform)}});
  }
  // A Hall release of three files; each may be served differently from what is listed.
  void publish_hall(const std::string& version, std::map<std::string, std::string> served = {}) {
    // The manifest lists the genuine contents whatever is served, so a differing entry in `served`
    // shows up as a mismatch.
    Manifest m{version, {entry_for("ZOR.COM", zor_com), entry_for("HALL.DAX", hall_dax),
                         entry_for("ZORSETUP.COM", setup_com)}};
    put_manifest(HALL_MANIFEST, HALL_MAGIC, m);
    // try_emplace() adds a file only if the caller gave none of that name, which keeps the
    // caller's altered bytes.
    served.try_emplace("ZOR.COM", zor_com);
    served.try_emplace("HALL.DAX", hall_dax);
    served.try_emplace("ZORSETUP.COM", setup_com);
    for (const auto& [name, bytes] : served) server.put_file("release/" + name, bytes);
  }
  UpdateCheckReport check(const std::string& dos_version) {
    Agent agent = client();
    return run_update_check(agent, dos_version);
  }
};

TEST_F(UpdateCheckTest, NewerReleasesAreOfferedAndDownloaded) {
  publish_launcher("0.3.0", std::string(PLATFORM_NAME));
  publish_hall("1.6.0-beta");
  const auto report = check("1.5.0");
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
  ASSERT_TRUE(report.launcher_offer);
  EXPECT_EQ(report.launcher_offer->version, "0.3.0");
  EXPECT_EQ(report.launcher_offer->entry, entry_for("ZORAscendra-0.3.0.exe", "program", std::string(PLATFORM_NAME)));
  ASSERT_TRUE(report.hall_update);
  EXPECT_EQ(report.hall_update->version, "1.6.0-beta");
  ASSERT_EQ(report.hall_update->files.size(), 3u);
  EXPECT_EQ(report.hall_update->files[0].name, "ZOR.COM");
  EXPECT_EQ(report.hall_update->files[0].bytes, zor_com);
  EXPECT_EQ(report.hall_update->files[1].bytes, hall_dax);
  EXPECT_EQ(report.hall_update->files[2].name, "ZORSETUP.COM");
}

TEST_F(UpdateCheckTest, CurrentVersionsDownloadNothing) {
  publish_launcher(std::string(LAUNCHER_VERSION), std::string(PLATFORM_NAME));
  publish_hall("1.5.0");
  // A different suffix does not make the published 1.5.0 newer than the recorded version.
  const auto report = check("1.5.0-other-build");
  EXPECT_TRUE(report.errors.empty());
  EXPECT_FALSE(report.launcher_offer);
  EXPECT_FALSE(report.hall_update);
  // The manifests may be fetched; the prefix matches ZOR.COM and ZORSETUP.COM, which must not be.
  for (const std::string& path : requested()) EXPECT_FALSE(path.starts_with("release/Z")) << path;
}

// A server without manifests counts as having no release, unlike a manifest that is there but
// fails its check.
TEST_F(UpdateCheckTest, NothingPublishedIsNoError) {
  const auto report = check("");
  EXPECT_TRUE(report.errors.empty());
  EXPECT_FALSE(report.launcher_offer);
  EXPECT_FALSE(report.hall_update);
}

TEST_F(UpdateCheckTest, AFolderWithoutARecordedVersionGetsOnlyHallReleasesNewerThanTheCarriedOnes) {
  // The cases are chosen around this version: below it, equal, equal with another suffix, and
  // above. If the built-in version changes, they have to move with it.
  ASSERT_EQ(BUILTIN_DOS_VERSION, "1.5.0-0fd5254") << "the releases below sit around it";
  const struct {
    const char* release;
    bool taken;
  } cases[] = {{"1.4.0", false}, {"1.5.0", false}, {"1.5.0-other-build", false}, {"1.5.1", true}};
  for (const auto& c : cases) {
    publish_hall(c.release);
    // The request list grows over all rounds, so only the paths from this position on belong to
    // the current check.
    const auto before = requested().size();
    const auto report = check("");
    EXPECT_TRUE(report.errors.empty()) << c.release;
    EXPECT_EQ(report.hall_update.has_value(), c.taken) << c.release;
    const auto seen = requested();
    const bool downloaded = std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end(),
                                        [](const std::string& path) { return path == "release/ZOR.COM"; });
    EXPECT_EQ(downloaded, c.taken) << c.release;
  }
}

// The missing platform entry gives an error text and no offer, yet the Hall release is still
// fetched in the same run.
TEST_F(UpdateCheckTest, LauncherForAnotherPlatformOnlyIsLoggedAndTheHallPartRuns) {
  publish_launcher("9.0", OTHER_PLATFORM);
  publish_hall("1.0");
  const auto report = check("not a version");  // any release is newer than a broken record
  EXPECT_EQ(report.errors, std::vector<std::string>{fmt::format("launcher 9.0 has nothing for {}", PLATFORM_NAME)});
  EXPECT_FALSE(report.launcher_offer);
  EXPECT_TRUE(report.hall_update);
}

TEST_F(UpdateCheckTest, AnyBadReleaseFileSpoilsTheWholeRelease) {
  // The message depends on the size: more bytes than listed are reported as too big, while the
  // same number or fewer fail against the manifest. "tampered hall prog" has 18 bytes against 16
  // listed; "new setuq" has the 9 of the genuine file.
  const struct {
    const char* what;
    std::map<std::string, std::string> served;
    std::vector<std::string> errors;
  } cases[] = {
      {"wrong digest", {{"HALL.DAX", std::string(3000, 'h')}}, {"release/HALL.DAX: doesn't match the manifest"}},
      {"one byte short", {{"HALL.DAX", std::string(2999, 'H')}}, {"release/HALL.DAX: doesn't match the manifest"}},
      {"one byte long", {{"HALL.DAX", std::string(3001, 'H')}}, {"release/HALL.DAX: bigger than expected"}},
      {"two bad files, both named",
       {{"ZOR.COM", "tampered hall prog"}, {"ZORSETUP.COM", "new setuq"}},
       {"release/ZOR.COM: bigger than expected", "release/ZORSETUP.COM: doesn't match the manifest"}},
  };
  for (const auto& c : cases) {
    publish_hall("2.0", c.served);
    const auto report = check("1.0");
    EXPECT_EQ(report.errors, c.errors) << c.what;
    EXPECT_FALSE(report.hall_update) << c.what;
  }
  const auto seen = requested();
  // Four cases with one request each: ZORSETUP.COM is listed last and is still fetched after an
  // earlier file has failed.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "release/ZORSETUP.COM"), 4) << "every file is tried";
}

TEST_F(UpdateCheckTest, ManifestErrorsAreCollectedInOrder) {
  // The launcher manifest gets a signature of the right length but with wrong bytes, the Hall
  // manifest none at all. The launcher's error is expected first.
  server.put_file("launcher.txt", "ZORLAUNCH 1\n");
  server.put_file("launcher.sig", std::string(256, '\x01'));
  server.put_file("release/manifest.txt", "ZORUPD 1\n");
  const auto report = check("1.0");
  ASSERT_EQ(report.errors.size(), 2u);
  EXPECT_EQ(report.errors[0], "launcher.txt: the signature doesn't verify - not installed");
  EXPECT_TRUE(report.errors[1].starts_with("release/manifest.sig: ")) << report.errors[1];
}

TEST_F(UpdateCheckTest, WorkerReportIsTakenUpOnce) {
  publish_launcher("0.3.0", std::string(PLATFORM_NAME));
  publish_hall("1.6.0");
  // Replaces the good file that publish_hall() has just put there, so the order of these calls
  // matters. The report then carries a launcher offer and an error but no Hall update.
  server.put_file("release/ZORSETUP.COM", "wrong");
  UpdateState state;
  state.pending_hall_update = HallUpdate{"1.5.9", {}};
  state.update_check = start_update_check("1.0", server.base());
  EXPECT_TRUE(state.awaiting_worker());
  // Polls for at most 600 times 20 ms, about 12 seconds, and stops at the first report taken, so a
  // worker that hangs fails the test instead of blocking it.
  for (int i = 0; i < 600 && !take_update_report(state, dir.path()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(state.update_check);
  EXPECT_FALSE(state.awaiting_worker());
  ASSERT_TRUE(state.launcher_offer);
  EXPECT_EQ(state.launcher_offer->version, "0.3.0");
  ASSERT_TRUE(state.pending_hall_update) << "a report without a Hall update keeps the pending one";
  EXPECT_EQ(state.pending_hall_update->version, "1.5.9");
  const std::string log = test::read(dir / "update.log");
  EXPECT_TRUE(log.ends_with(" release/ZORSETUP.COM: doesn't match the manifest\n")) << log;
  // The report was used up above, so a second call finds nothing to take.
  EXPECT_FALSE(take_update_report(state, dir.path()));
}

TEST(OneShotChannel, CarriesExactlyOneMessage) {
  auto [tx, rx] = make_channel<std::string>();
  EXPECT_FALSE(rx.try_receive());
  // Joining before the receive makes sure the message is there, as try_receive() does not wait.
  std::thread([tx = std::move(tx)]() mutable { EXPECT_TRUE(tx.send("report")); }).join();
  EXPECT_EQ(rx.try_receive(), "report");
  EXPECT_FALSE(rx.try_receive());

  auto [quiet_tx, quiet_rx] = make_channel<int>();
  { auto dropped = std::move(quiet_tx); }
  EXPECT_FALSE(quiet_rx.try_receive()) << "a worker that ends without sending leaves nothing";

  // With the receiver gone, send() must report failure so that a worker can end quietly.
  auto [late_tx, late_rx] = make_channel<int>();
  { auto gone = std::move(late_rx); }
  EXPECT_FALSE(late_tx.send(1)) << "the window has closed";
}

}  // namespace
}  // namespace zor
