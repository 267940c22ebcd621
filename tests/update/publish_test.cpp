#include <gtest/gtest.h>

#include <cstdlib>

#include "core/build_constants.hpp"
#include "release_layout.hpp"
#include "support/test_paths.hpp"
#include "update/update_check.hpp"
#include "update_fixture.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

struct PublishTest : test::UpdateServerTest {
  test::TempDir inputs{"in"};
  fs::path site = dir / "site";
};

TEST_F(PublishTest, LaidOutFolderIsWhatTheLauncherReads) {
  test::write(inputs / "ZOR.COM", "hall 1.6");
  test::write(inputs / "HALL.DAX", std::string(5000, 'd'));
  test::write(inputs / "ZORAscendra-0.3.0.exe", "launcher 0.3.0");
  ASSERT_TRUE(publish::publish_hall(test::dev_signer(), "1.6.0", {inputs / "ZOR.COM", inputs / "HALL.DAX"}, site));
  ASSERT_TRUE(publish::publish_launcher(test::dev_signer(), "0.3.0",
                                        {{"other", inputs / "ZOR.COM"},
                                         {std::string(PLATFORM_NAME), inputs / "ZORAscendra-0.3.0.exe"}},
                                        site));
  EXPECT_EQ(test::read(site / "ZORAscendra-0.3.0.exe"), "launcher 0.3.0");
  EXPECT_EQ(test::read(site / "release/HALL.DAX"), std::string(5000, 'd'));

  server.serve_folder(site);
  Agent agent = client();
  const auto report = run_update_check(agent, "1.5.0");
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
  ASSERT_TRUE(report.launcher_offer);
  EXPECT_EQ(report.launcher_offer->entry.name, "ZORAscendra-0.3.0.exe");
  ASSERT_TRUE(report.hall_update);
  EXPECT_EQ(report.hall_update->files.size(), 2u);
}

TEST_F(PublishTest, BadInputWritesNothing) {
  test::write(inputs / "ZOR ASCENDRA.exe", "x");
  test::write(inputs / ".hidden", "x");
  test::write(inputs / "ZOR.COM", "x");
  const auto& signer = test::dev_signer();
  EXPECT_FALSE(publish::publish_hall(signer, "1.0", {inputs / "ZOR ASCENDRA.exe"}, site));
  EXPECT_FALSE(publish::publish_hall(signer, "1.0", {inputs / ".hidden"}, site));
  EXPECT_FALSE(publish::publish_hall(signer, "1.0", {inputs / "missing"}, site));
  EXPECT_FALSE(publish::publish_hall(signer, "1.0", {}, site));
  EXPECT_FALSE(publish::publish_hall(signer, "v1.0", {inputs / "ZOR.COM"}, site));
  EXPECT_FALSE(publish::publish_hall(signer, "1.0-a\nFILE", {inputs / "ZOR.COM"}, site));
  EXPECT_FALSE(publish::publish_launcher(signer, "1.0", {{"two words", inputs / "ZOR.COM"}}, site));
  EXPECT_FALSE(fs::exists(site));
}

TEST(ReleaseSigner, RefusesKeysTheLauncherCannotCheck) {
  test::TempDir dir;
  test::write(dir / "not-a-key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  EXPECT_FALSE(publish::ReleaseSigner::load(dir / "not-a-key.pem"));
  EXPECT_FALSE(publish::ReleaseSigner::load(dir / "missing.pem"));
}

#ifndef _WIN32
// The command-line tool against the system's own signing command: byte-identical signatures.
struct PublishToolTest : ::testing::Test {
  test::TempDir dir;
  std::string tool = test::sibling_program("zor_publish").parent_path() / "zor-publish";

  int run(const std::string& command) {
    return std::system((command + " 2>" + (dir / "stderr.txt").string()).c_str());
  }
};

TEST_F(PublishToolTest, SignaturesEqualOpensslDgst) {
  test::write(dir / "in/ZOR.COM", "hall");
  test::write(dir / "in/zor-ascendra-0.3.0", "linux launcher");
  const std::string key{test::DEVELOPMENT_KEY_PEM};
  const std::string out = (dir / "site").string();
  ASSERT_EQ(run(tool + " hall --key '" + key + "' --version 1.6.0 --out '" + out + "' '" +
                (dir / "in/ZOR.COM").string() + "'"), 0) << test::read(dir / "stderr.txt");
  ASSERT_EQ(run(tool + " launcher --key '" + key + "' --version 0.3.0 --out '" + out + "' linux='" +
                (dir / "in/zor-ascendra-0.3.0").string() + "'"), 0) << test::read(dir / "stderr.txt");
  for (const char* manifest : {"release/manifest", "launcher"}) {
    const std::string base = out + "/" + manifest;
    ASSERT_EQ(run("openssl dgst -sha256 -sign '" + key + "' -out '" + base + ".openssl' '" + base + ".txt'"), 0)
        << test::read(dir / "stderr.txt");
    const std::string signature = test::read(base + ".sig");
    EXPECT_EQ(signature.size(), 256u);
    EXPECT_EQ(signature, test::read(base + ".openssl")) << manifest;
  }
  EXPECT_EQ(test::read(dir / "site/launcher.txt"),
            "ZORLAUNCH 1\nVERSION 0.3.0\nFILE linux zor-ascendra-0.3.0 14\nSHA "
            "dc2ee57ef1aecb7a2087dcb030cef57ba0d298a3847a49c921d2ebc5fdc742ad\n");
}

TEST_F(PublishToolTest, KeyTextIsTheCommittedPublicKeyFile) {
  ASSERT_EQ(run(tool + " key-text --key '" + std::string(test::DEVELOPMENT_KEY_PEM) +
                "' --name 'ZOR Ascendra development release key (never for distribution)' > '" +
                (dir / "key.txt").string() + "'"), 0);
  EXPECT_EQ(test::read(dir / "key.txt"), test::read(platform::path_from_utf8(test::DEVELOPMENT_KEY_TEXT)));
}

TEST_F(PublishToolTest, MisuseFailsWithUsage) {
  EXPECT_NE(run(tool), 0);
  EXPECT_NE(test::read(dir / "stderr.txt").find("usage:"), std::string::npos);
  EXPECT_NE(run(tool + " hall --key /nonexistent.pem --version 1 --out '" + dir.path().string() + "/s' x"), 0);
  EXPECT_NE(test::read(dir / "stderr.txt").find("/nonexistent.pem: "), std::string::npos);
}
#endif

}  // namespace
}  // namespace zor
