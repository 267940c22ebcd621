/*
 * Compares md5_hex with known lowercase hex digests.
 */
#include <gtest/gtest.h>

#include "core/digest.hpp"

namespace zor {
namespace {

TEST(Digest, Md5KnownAnswers) {
  EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The explicit length keeps the leading zero byte.
  EXPECT_EQ(md5_hex(std::string("\0\xff", 2)), "d07d34efac6328007ad67c7e0a985e00");
}

}  // namespace
}  // namespace zor
