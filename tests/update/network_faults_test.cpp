// The update server misbehaving in every way a network can: each fault ends in the client's
// text behind the relative path, lands in update.log, and installs nothing.
#include <gtest/gtest.h>

#include "core/build_constants.hpp"
#include "game/game_copy.hpp"
#include "core/data_folder.hpp"
#include "update/self_update.hpp"
#include "update/update_state.hpp"
#include "update_fixture.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::entry_for;
using test::Reply;

// Faults that end in a time limit must not hold the suite up for the real ten minutes.
AgentOptions short_limits() {
  AgentOptions options;
  options.timeout = std::chrono::milliseconds(1500);
  options.connect_timeout = std::chrono::seconds(2);
  return options;
}

struct Fault {
  const char* what;
  Reply reply;
  // The whole error text when the client's own wording does not matter, else its start.
  std::string error;
  bool exact = false;
};

// The same faults, served for a file whose declared size is `body.size()`.
std::vector<Fault> faults_for(const std::string& path, const std::string& body) {
  Reply loop = Reply::redirect("/" + path);
  loop.status = 301;
  const std::string prefix = path + ": ";
  return {
      {"never answers", Reply::no_answer(), prefix},
      {"hangs up without answering", Reply::hung_up(), prefix},
      {"stalls mid-body", Reply::with_body(body).stalling(), prefix},
      {"closes before the declared length", Reply::with_body(body.substr(0, body.size() / 3)).declaring(body.size()),
       prefix},
      {"redirects to itself", loop, prefix},
      {"fails with 500", Reply::with_status(500, "oops"), prefix},
      {"sends one byte over the limit", Reply::with_body(body + "x"), prefix + "bigger than expected", true},
      {"sends one byte over the limit, ended by close", Reply::with_body(body + "x").ended_by_close(),
       prefix + "bigger than expected", true},
  };
}

void expect_error(const std::string& got, const Fault& fault) {
  if (fault.exact) {
    EXPECT_EQ(got, fault.error);
  } else {
    EXPECT_TRUE(got.starts_with(fault.error)) << got;
    EXPECT_GT(got.size(), fault.error.size()) << "the client's own text follows the path";
  }
  if (std::string_view(fault.what) == "fails with 500") {
    EXPECT_NE(got.find("500"), std::string::npos) << got;
  }
}

struct NetworkFaultTest : test::UpdateServerTest {
  const std::string zor_com = "new hall program";
  const std::string hall_dax = std::string(200000, 'H');
  const std::string program = std::string(300000, 'P');
  LauncherOffer offer{"0.3.0", entry_for("ZORAscendra-0.3.0.exe", program, std::string(PLATFORM_NAME))};

  NetworkFaultTest() {
    put_manifest(LAUNCHER_MANIFEST, LAUNCHER_MAGIC,
                 {std::string(LAUNCHER_VERSION), {entry_for("ZORAscendra.exe", "x", std::string(PLATFORM_NAME))}});
    put_manifest(HALL_MANIFEST, HALL_MAGIC, {"1.6.0", {entry_for("ZOR.COM", zor_com), entry_for("HALL.DAX", hall_dax)}});
    server.put_file("release/ZOR.COM", zor_com);
    server.put_file("release/HALL.DAX", hall_dax);
    test::write(dir / "game/ZOR/ZOR.COM", "installed hall program");
    for (auto name : STORED_FILES) test::write(original_dir(dir.path()) / platform::path_from_utf8(name), "game");
    test::write(installed_program_path(dir.path()), "installed launcher");
    Settings settings;
    settings.dos_version = "1.5.0";
    settings.installed = {{"ZOR.COM", "0123"}};
    EXPECT_TRUE(save_settings(dir.path(), settings));
  }

  // The check as the window runs it: the worker's report taken up on the interface side, then
  // a frame with no game running that installs a pending Hall update.
  struct TakenUp {
    UpdateState state;
    std::optional<StatusMessage> status;
  };
  TakenUp check_and_take_up() { return check_and_take_up(server.base()); }
  TakenUp check_and_take_up(const std::string& base) {
    Agent agent = test::agent_at(base, short_limits());
    auto [tx, rx] = make_channel<UpdateCheckReport>();
    EXPECT_TRUE(tx.send(run_update_check(agent, "1.5.0")));
    TakenUp taken;
    taken.state.update_check = std::move(rx);
    EXPECT_TRUE(take_update_report(taken.state, dir.path()));
    Settings settings = load_settings(dir.path());
    EXPECT_TRUE(game_copy_present(dir.path())) << "a Hall update would be installed now";
    if (auto installed = install_pending_hall_update(taken.state, dir.path(), settings, false, true))
      taken.status = installed->status;
    return taken;
  }
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::string log = test::read(dir / "update.log");
    for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = log.substr(start, end - start);
      lines.push_back(line.substr(line.find(' ') + 1));  // without the time stamp
    }
    return lines;
  }
};

TEST_F(NetworkFaultTest, HallReleaseFaultsAreLoggedAndInstallNothing) {
  const auto before = test::snapshot(dir.path());
  std::vector<std::pair<std::string, Fault>> cases;
  for (Fault& f : faults_for("release/manifest.txt", "unused"))
    if (!f.exact) cases.emplace_back("release/manifest.txt", std::move(f));  // its limit is 16 KiB
  for (Fault& f : faults_for("release/HALL.DAX", hall_dax)) cases.emplace_back("release/HALL.DAX", std::move(f));
  for (const auto& [path, fault] : cases) {
    SCOPED_TRACE(path + " " + fault.what);
    fs::remove(dir / "update.log");
    put_manifest(HALL_MANIFEST, HALL_MAGIC, {"1.6.0", {entry_for("ZOR.COM", zor_com), entry_for("HALL.DAX", hall_dax)}});
    server.put_file("release/HALL.DAX", hall_dax);
    server.put(path, fault.reply);

    const auto [state, status] = check_and_take_up();
    EXPECT_FALSE(status);
    EXPECT_FALSE(state.pending_hall_update);
    EXPECT_FALSE(state.launcher_offer);
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u) << test::read(dir / "update.log");
    expect_error(lines[0], fault);
    fs::remove(dir / "update.log");
    EXPECT_EQ(test::snapshot(dir.path()), before) << "nothing installed, settings as they were";
  }
}

TEST_F(NetworkFaultTest, RefusedConnectionLogsBothManifests) {
  std::uint16_t port = 0;
  {
    test::HttpServer closed;  // a port that was just free and is closed again
    port = closed.port();
  }
  const auto before = test::snapshot(dir.path());
  const auto [state, status] = check_and_take_up(fmt::format("http://127.0.0.1:{}/", port));
  EXPECT_FALSE(status);
  EXPECT_FALSE(state.pending_hall_update);
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("launcher.txt: ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("release/manifest.txt: ")) << lines[1];
  fs::remove(dir / "update.log");
  EXPECT_EQ(test::snapshot(dir.path()), before);
}

TEST_F(NetworkFaultTest, ReleaseFileOfExactlyItsSizeIsInstalledEvenWithoutADeclaredLength) {
  server.put("release/HALL.DAX", Reply::with_body(hall_dax).ended_by_close());
  const auto status = check_and_take_up().status;
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text, "The Hall program (ZOR.COM) is updated to 1.6.0.");
  EXPECT_EQ(test::read(dir / "game/ZOR/HALL.DAX"), hall_dax);
  EXPECT_FALSE(fs::exists(dir / "update.log"));
}

TEST_F(NetworkFaultTest, LauncherDownloadFaultsChangeNoFile) {
  const auto before = test::snapshot(dir.path());
  for (const Fault& fault : faults_for(offer.entry.name, program)) {
    SCOPED_TRACE(fault.what);
    server.put(offer.entry.name, fault.reply);
    Agent agent = client(short_limits());
    DownloadProgress progress{0};
    const auto outcome = run_launcher_update(agent, offer, dir.path(), progress);
    ASSERT_FALSE(outcome);
    expect_error(outcome.error(), fault);
    EXPECT_EQ(test::snapshot(dir.path()), before) << "no new program, no update folder";
  }
  server.put(offer.entry.name, Reply::with_body(program).ended_by_close());
  Agent agent = client(short_limits());
  DownloadProgress progress{0};
  const auto outcome = run_launcher_update(agent, offer, dir.path(), progress);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(test::read(installed_program_path(dir.path())), program) << "exactly the declared size is taken";
}

}  // namespace
}  // namespace zor
