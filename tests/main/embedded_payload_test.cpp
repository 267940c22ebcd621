#include <gtest/gtest.h>
#include <mbedtls/md5.h>

#include <fmt/format.h>

#include "core/payload.hpp"
#include "support/temp_dir.hpp"
#include "support/test_paths.hpp"

namespace zor {
namespace {

TEST(EmbeddedPayload, IdIsTheDigestPrefixAndFilesUnpack) {
  const PayloadArchive payload = embedded_payload();
  ASSERT_GT(payload.bytes.size(), 0u);
  unsigned char digest[16];
  ASSERT_EQ(mbedtls_md5_ret(payload.bytes.data(), payload.bytes.size(), digest), 0);
  std::string hex;
  for (unsigned char b : digest) hex += fmt::format("{:02x}", b);
  EXPECT_EQ(payload.id, hex.substr(0, 12));

  test::TempDir dir;
  auto folder = ensure_unpacked(dir.path(), payload);
  ASSERT_TRUE(folder) << folder.error();
  for (const char* name : {"ZOR.COM", "ZORSETUP.COM", "HALL.DAX"}) {
    EXPECT_EQ(test::read(*folder / "files" / name),
              test::read(platform::path_from_utf8(test::PAYLOAD_FILES_DIR) / name))
        << name;
  }
}

}  // namespace
}  // namespace zor
