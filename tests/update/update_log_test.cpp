/*
 * Checks the update log by the file it leaves on disk: each test works in its own temporary
 * folder, calls write_update_log and then looks at the result. The cases cover the stamp shared by
 * the lines of one call, which old content survives, and places where nothing can be written.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "support/temp_dir.hpp"
#include "update/update_log.hpp"

namespace zor {
namespace {

// Text after the last line feed is not returned but fails the check: "a\nb\n" ends with from at 4,
// the text's size, while "a\nb" stops at 2 of 3.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  EXPECT_EQ(from, text.size()) << "every line ends in a line feed";
  return lines;
}

std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST(UpdateLog, OneCallAppendsItsLinesWithOneTimeStampInOrder) {
  test::TempDir dir;
  // Reading the clock on both sides of the call gives a range for the stamp, so the test still
  // holds when the second changes in between.
  const std::int64_t before = now();
  write_update_log(dir.path(), std::vector<std::string>{"launcher.txt: boom", "release/x: ünïcode"});
  const std::int64_t after = now();
  const auto lines = lines_of(test::read(dir / "update.log"));
  ASSERT_EQ(lines.size(), 2u);
  // The stamp comes from the first line and is then expected on both, which proves that the call
  // used a single time.
  const std::string stamp = lines[0].substr(0, lines[0].find(' '));
  EXPECT_GE(std::stoll(stamp), before);
  EXPECT_LE(std::stoll(stamp), after);
  EXPECT_EQ(lines[0], stamp + " launcher.txt: boom");
  EXPECT_EQ(lines[1], stamp + " release/x: ünïcode");
}

TEST(UpdateLog, OldContentIsKeptOnlyWhenItIsSmallText) {
  struct Case {
    const char* what;
    std::string old;
    bool kept;
  };
  // The first two cases sit on either side of the limit of 65536 bytes. In the third, the readable
  // first line must go along with the bad bytes.
  const Case cases[] = {
      {"64 KiB of text", std::string(65536, 'a'), true},
      {"one byte more", std::string(65537, 'a'), false},
      {"not UTF-8", "1 ok\n\xff\xfe\n", false},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::write(dir / "update.log", c.old);
    write_update_log(dir.path(), std::vector<std::string>{"new"});
    const std::string log = test::read(dir / "update.log");
    // Kept content is skipped to leave what this call added. The 64 KiB case has no line feed at
    // its end, so finding just one line here also shows that the new one follows the old bytes
    // directly.
    const std::string fresh = log.substr(c.kept ? c.old.size() : 0);
    EXPECT_EQ(log.starts_with(c.old), c.kept) << c.what;
    EXPECT_TRUE(fresh.ends_with(" new\n") && lines_of(fresh).size() == 1) << c.what << ": " << fresh;
  }
}

TEST(UpdateLog, UnwritableLogIsIgnored) {
  test::TempDir dir;
  // A folder where the file should be: reading and writing both fail, nothing is thrown.
  std::filesystem::create_directory(dir / "update.log");
  write_update_log(dir.path(), std::vector<std::string>{"lost"});
  EXPECT_TRUE(std::filesystem::is_directory(dir / "update.log"));
  // A missing folder must not be created just to hold the log.
  write_update_log(dir / "missing folder", std::vector<std::string>{"lost"});
  EXPECT_FALSE(std::filesystem::exists(dir / "missing folder"));
}

}  // namespace
}  // namespace zor
