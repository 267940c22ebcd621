/*
 * Table-driven checks of which texts parse_version accepts and of the order is_newer puts two
 * texts in, including texts that do not parse.
 */
#include <gtest/gtest.h>

#include "core/version.hpp"

namespace zor {
namespace {

TEST(Version, ParsesNumericPartBeforeFirstDash) {
  using V = std::vector<std::uint64_t>;
  EXPECT_EQ(parse_version("0.2.2"), V({0, 2, 2}));
  EXPECT_EQ(parse_version("1.5.0-0fd5254"), V({1, 5, 0}));
  EXPECT_EQ(parse_version("1.2-rc1-x"), V({1, 2}));
  EXPECT_EQ(parse_version("+7.1"), V({7, 1}));
  EXPECT_EQ(parse_version("18446744073709551615"), V({18446744073709551615ull}));
}

TEST(Version, RejectsTextsThatAreNotVersions) {
  // 18446744073709551616 is 2^64, one above the largest uint64_t, so it must be rejected and not
  // wrap to 0.
  for (const char* bad : {"", "abc", "v1.2", "1..2", "1.", ".1", "1.2 ", " 1", "1.a", "++1",
                          "1.-2", "-1", "18446744073709551616", "1.2.3x", "0x10"}) {
    EXPECT_FALSE(parse_version(bad).has_value()) << '"' << bad << '"';
  }
}

TEST(Version, IsNewerTable) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  };
  // Absent trailing parts count as zero: "1.2" and "1.2.0" are not newer than each other. A text
  // that does not parse loses to a version and never beats another such text.
  const Case cases[] = {
      {"2", "", true},        {"2", "abc", true},         {"", "1", false},
      {"1.0", "1.0", false},  {"1.0.1", "1", true},       {"1", "1.0.0", false},
      {"1.10", "1.9", true},  {"1.9", "1.10", false},     {"1.2", "1.2.0", false},
      {"1.2.0", "1.2", false}, {"1.5.0-0fd5254", "1.5.0", false},
      {"1.6.0-abc", "1.5.0-0fd5254", true}, {"0.2.2", "", true}, {"abc", "", false},
      {"18446744073709551615", "18446744073709551614", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    if (c.newer) {
      EXPECT_FALSE(is_newer(c.b, c.a)) << c.b << " vs " << c.a;
    }
  }
}

}  // namespace
}  // namespace zor
