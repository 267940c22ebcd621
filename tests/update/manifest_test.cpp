/*
 * Tests the update manifests: parsing and writing their text, deriving the signature's path, and
 * fetching a manifest whose signature must verify. The parser tests work on strings alone. The
 * FetchManifestTest cases publish files on the fixture's local server, with put_signed() adding a
 * matching signature, and call fetch_manifest(). That has three outcomes which the tests keep
 * apart: a manifest, a success without a value when nothing is published, and an error that starts
 * with the path.
 */
#include <gtest/gtest.h>

#include "update/manifest.hpp"
#include "update_fixture.hpp"

namespace zor {
namespace {

const std::string SHA_A(64, 'a');
const std::string SHA_0 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Puts a valid magic and version line before the body, so a test can vary the FILE and SHA lines
// alone.
std::string hall(std::string_view body) { return "ZORUPD 1\nVERSION 1.5.0\n" + std::string(body); }

TEST(ParseManifest, ReadsBothKinds) {
  const auto launcher = parse_manifest("ZORLAUNCH 1\nVERSION 0.3.0-rc1\n"
                                       "FILE linux zor-ascendra-0.3.0 15000000\nSHA " + SHA_A + "\n"
                                       "FILE windows ZORAscendra-0.3.0.exe +7\nSHA " + SHA_0 + "\n",
                                       LAUNCHER_MAGIC);
  ASSERT_TRUE(launcher);
  EXPECT_EQ(launcher->version, "0.3.0-rc1");
  // The size "+7" is read as 7: a leading plus is accepted, while a minus is refused in the strict
  // cases below.
  EXPECT_EQ(launcher->files, (std::vector<ManifestEntry>{
                                 {"linux", "zor-ascendra-0.3.0", SHA_A, 15000000},
                                 {"windows", "ZORAscendra-0.3.0.exe", SHA_0, 7}}));
  // This is the largest 64-bit value; the strict cases refuse the next one, ending in 616. The
  // entry carries no platform, so that field is expected to be empty.
  const auto release = parse_manifest(hall("FILE ZOR.COM 18446744073709551615\nSHA " + SHA_0 + "\n"), HALL_MAGIC);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->files, (std::vector<ManifestEntry>{{"", "ZOR.COM", SHA_0, 18446744073709551615ull}}));
}

TEST(ParseManifest, FormatRulesAreStrict) {
  const std::string pair = "FILE ZOR.COM 10\nSHA " + SHA_0 + "\n";
  const struct {
    const char* what;
    std::string text;
    // Cases that name no magic are parsed as Hall manifests.
    std::string_view magic = HALL_MAGIC;
  } bad[] = {
      {"empty", ""},
      {"no final line feed", hall(pair).substr(0, hall(pair).size() - 1)},
      {"extra empty line", hall(pair) + "\n"},
      {"carriage returns", "ZORUPD 1\r\nVERSION 1.5.0\r\nFILE ZOR.COM 10\r\nSHA " + SHA_0 + "\r\n"},
      {"blank line between pairs", hall(pair + "\n" + pair)},
      {"other magic", hall(pair), LAUNCHER_MAGIC},
      {"magic alone", "ZORUPD 1\n"},
      {"no pair", "ZORUPD 1\nVERSION 1.5.0\n"},
      {"FILE without SHA", hall("FILE ZOR.COM 10\n")},
      {"SHA before FILE", hall("SHA " + SHA_0 + "\nFILE ZOR.COM 10\n")},
      {"version not a version", "ZORUPD 1\nVERSION v1.5\n" + pair},
      {"two dots in version", "ZORUPD 1\nVERSION 1..5\n" + pair},
      {"empty version", "ZORUPD 1\nVERSION \n" + pair},
      {"lower-case keyword", "ZORUPD 1\nversion 1.5.0\n" + pair},
      {"two blanks between fields", hall("FILE ZOR.COM  10\nSHA " + SHA_0 + "\n")},
      {"platform field in Hall manifest", hall("FILE dos ZOR.COM 10\nSHA " + SHA_0 + "\n")},
      {"no platform in launcher manifest",
       "ZORLAUNCH 1\nVERSION 1.0\nFILE ZOR.exe 10\nSHA " + SHA_0 + "\n", LAUNCHER_MAGIC},
      {"upper-case hex", hall("FILE ZOR.COM 10\nSHA " + std::string(64, 'A') + "\n")},
      {"63 digits", hall("FILE ZOR.COM 10\nSHA " + SHA_0.substr(1) + "\n")},
      {"65 digits", hall("FILE ZOR.COM 10\nSHA " + SHA_0 + "0\n")},
      {"name begins with a dot", hall("FILE .ZOR.COM 10\nSHA " + SHA_0 + "\n")},
      {"name with a slash", hall("FILE ../ZOR.COM 10\nSHA " + SHA_0 + "\n")},
      {"name with a backslash", hall("FILE a\\ZOR.COM 10\nSHA " + SHA_0 + "\n")},
      {"negative size", hall("FILE ZOR.COM -10\nSHA " + SHA_0 + "\n")},
      {"size with trailing blank", hall("FILE ZOR.COM 10 \nSHA " + SHA_0 + "\n")},
      {"size past 64 bits", hall("FILE ZOR.COM 18446744073709551616\nSHA " + SHA_0 + "\n")},
      {"size in hex", hall("FILE ZOR.COM 0x10\nSHA " + SHA_0 + "\n")},
  };
  // Without this check a parser that refused everything would pass the loop below.
  ASSERT_TRUE(parse_manifest(hall(pair), HALL_MAGIC)) << "the base case is valid";
  for (const auto& c : bad) EXPECT_FALSE(parse_manifest(c.text, c.magic)) << c.what;
}

TEST(ParseManifest, FormatReadsBackTheSame) {
  // Covers a size of 0 and a version with a suffix, both of which must survive writing and
  // reading.
  const Manifest m{"2.0.1-abc", {{"", "ZOR.COM", SHA_0, 0}, {"", "HALL.DAX", SHA_A, 999}}};
  EXPECT_EQ(parse_manifest(format_manifest(m, HALL_MAGIC), HALL_MAGIC), m);
  const Manifest l{"1.0", {{"windows", "Z.exe", SHA_0, 5}}};
  // Pins the exact text as well, since reading back alone would not notice if writer and parser
  // changed in the same way.
  EXPECT_EQ(format_manifest(l, LAUNCHER_MAGIC),
            "ZORLAUNCH 1\nVERSION 1.0\nFILE windows Z.exe 5\nSHA " + SHA_0 + "\n");
}

TEST(ManifestPaths, SignatureSitsBesideTheManifest) {
  EXPECT_EQ(signature_path("launcher.txt"), "launcher.sig");
  EXPECT_EQ(signature_path("release/manifest.txt"), "release/manifest.sig");
  // Every ".txt" in the path is replaced, in folder names too, not just the one at the end.
  EXPECT_EQ(signature_path("a.txt/b.txt"), "a.sig/b.sig");
}

struct FetchManifestTest : test::UpdateServerTest {
  // Initialised after the UpdateServerTest base, so client() can already be called.
  Agent agent = client();
  std::string valid = hall("FILE ZOR.COM 10\nSHA " + SHA_0 + "\n");

  std::string fetch_error() {
    auto got = fetch_manifest(agent, HALL_MANIFEST, HALL_MAGIC);
    EXPECT_FALSE(got) << "unexpectedly fetched";
    // An unexpected success is recorded as a failure and yields an empty string, so error() is
    // never called on a result that holds none.
    return got ? std::string() : got.error();
  }
};

TEST_F(FetchManifestTest, VerifiedManifestIsPresent) {
  put_signed("release/manifest.txt", valid);
  const auto got = fetch_manifest(agent, HALL_MANIFEST, HALL_MAGIC);
  ASSERT_TRUE(got) << got.error();
  ASSERT_TRUE(got->has_value());
  EXPECT_EQ((*got)->version, "1.5.0");
  // The manifest is asked for first, then its signature, each once.
  EXPECT_EQ(requested(), (std::vector<std::string>{"release/manifest.txt", "release/manifest.sig"}));
}

TEST_F(FetchManifestTest, MissingManifestIsAbsentWithoutFurtherRequests) {
  const auto got = fetch_manifest(agent, HALL_MANIFEST, HALL_MAGIC);
  ASSERT_TRUE(got) << got.error();
  EXPECT_FALSE(got->has_value());
  // A missing manifest ends the fetch at once: the signature is not requested.
  EXPECT_EQ(requested(), std::vector<std::string>{"release/manifest.txt"});
}

TEST_F(FetchManifestTest, OnlyTheServersNotFoundMeansNothingIsPublished) {
  // Nothing is stored at the target, so the redirect ends in a 404 and counts as nothing
  // published.
  server.put("release/manifest.txt", test::Reply::redirect("/moved/manifest.txt"));
  const auto moved_away = fetch_manifest(agent, HALL_MANIFEST, HALL_MAGIC);
  ASSERT_TRUE(moved_away) << moved_away.error();
  EXPECT_FALSE(moved_away->has_value()) << "a 404 at the end of a redirect";

  // Failures whose texts carry the digits 404 for other reasons.
  {
    // The host name puts "404" into the error text, so a client that searched the text instead of
    // using the status would wrongly report that nothing is published.
    Agent unknown_host = test::agent_at("http://zor404.invalid/");
    const auto got = fetch_manifest(unknown_host, HALL_MANIFEST, HALL_MAGIC);
    ASSERT_FALSE(got) << "a failed name lookup is no answer";
    const std::string lookup = got.error();
    EXPECT_TRUE(lookup.starts_with("release/manifest.txt: ")) << lookup;
    EXPECT_NE(lookup.find("404"), std::string::npos) << lookup;
  }
  // Here the path carries the digits while the status is 410, which must remain an error.
  server.put("release404/manifest.txt", test::Reply::with_status(410, "gone for good"));
  const auto gone = fetch_manifest(agent, "release404/manifest.txt", HALL_MAGIC);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().starts_with("release404/manifest.txt: ")) << gone.error();
  EXPECT_NE(gone.error().find("410"), std::string::npos) << gone.error();
}

TEST_F(FetchManifestTest, SizeLimitsOfManifestAndSignature) {
  // Padded with extra FILE/SHA pairs to exactly 16384 bytes.
  std::string big = hall("");
  // Each pair takes 84 bytes: 15 for the FILE line and 69 for the SHA line. The 100 leaves room
  // for a last pair of adjustable length. From the 23 bytes of the header the loop adds 193 pairs
  // and stops at 16235.
  for (int i = 0; big.size() + 84 + 100 <= 16384; ++i) big += "FILE F" + std::to_string(100000 + i) + " 1\nSHA " + SHA_0 + "\n";
  // The last pair needs 77 bytes besides its name: 13 of fixed text and 64 digits. With 149 bytes
  // left, the name gets 72 letters.
  const std::size_t name_room = 16384 - big.size() - std::string("FILE  1\nSHA \n").size() - 64;
  big += "FILE " + std::string(name_room, 'N') + " 1\nSHA " + SHA_0 + "\n";
  ASSERT_EQ(big.size(), 16384u);
  put_signed("release/manifest.txt", big);
  const auto at_limit = fetch_manifest(agent, HALL_MANIFEST, HALL_MAGIC);
  ASSERT_TRUE(at_limit && at_limit->has_value()) << (at_limit ? "" : at_limit.error());

  // The text after the name is 72 bytes long, so 73 from the end lies just inside the name. The
  // manifest stays well formed and is signed again, which leaves its 16385 bytes as the only
  // reason to refuse it.
  big.insert(big.size() - 73, "N");  // one more letter in the last name
  put_signed("release/manifest.txt", big);
  EXPECT_EQ(fetch_error(), "release/manifest.txt: bigger than expected");

  put_signed("release/manifest.txt", valid);
  // The manifest is valid again, so the refusal can only concern the signature, whose size is
  // checked before it is verified.
  server.put_file("release/manifest.sig", std::string(1025, 'x'));
  EXPECT_EQ(fetch_error(), "release/manifest.sig: bigger than expected");
}

// Goes through the checks in order: the signature must be there, it must verify, the bytes must be
// text, and the text must parse. Each step repairs what the previous one failed on, to reach the
// next check.
TEST_F(FetchManifestTest, ChecksComeInOrderWithTheirTexts) {
  server.put_file("release/manifest.txt", valid);
  const std::string missing_signature = fetch_error();
  EXPECT_TRUE(missing_signature.starts_with("release/manifest.sig: ")) << missing_signature;
  EXPECT_NE(missing_signature.find("404"), std::string::npos);

  // Signature first: an unsigned text is refused before anyone looks at its content.
  server.put_file("release/manifest.sig", test::sign(valid + "x"));
  EXPECT_EQ(fetch_error(), "release/manifest.txt: the signature doesn't verify - not installed");
  // These bytes are not text either, yet the signature is what the error names, which proves the
  // order.
  server.put_file("release/manifest.txt", "\xff\xfe not text\n");
  EXPECT_EQ(fetch_error(), "release/manifest.txt: the signature doesn't verify - not installed");

  // Signed correctly, so it passes verification; the byte 0xFF is then reported as "not text"
  // before parsing could call it "not a manifest".
  put_signed("release/manifest.txt", "ZORUPD 1\nVERSION 1.5.0\nFILE \xff 1\n");
  EXPECT_EQ(fetch_error(), "release/manifest.txt: not text");
  put_signed("release/manifest.txt", valid + "\n");
  EXPECT_EQ(fetch_error(), "release/manifest.txt: not a manifest");
  put_signed("release/manifest.txt", "");
  EXPECT_EQ(fetch_error(), "release/manifest.txt: not a manifest");
  put_signed("release/manifest.txt", valid);
  // Well formed and signed, but of the other kind. It is fetched directly because fetch_error()
  // always passes HALL_MAGIC.
  EXPECT_EQ(test::error_of(fetch_manifest(agent, HALL_MANIFEST, LAUNCHER_MAGIC)),
            "release/manifest.txt: not a manifest");

  // Unlike a 404, a server error does not mean that nothing is published and must be reported.
  server.put("release/manifest.txt", test::Reply::with_status(500, "down"));
  const std::string server_error = fetch_error();
  EXPECT_TRUE(server_error.starts_with("release/manifest.txt: ")) << server_error;
  EXPECT_NE(server_error.find("500"), std::string::npos) << server_error;
}

}  // namespace
}  // namespace zor
