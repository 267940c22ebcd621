/*
 * Hashes the input in one call, then spells the 16 digest bytes as hex text.
 */
#include "core/digest.hpp"

#include <mbedtls/md5.h>

#include "platform/hex.hpp"

namespace zor {

std::string md5_hex(std::string_view bytes) {
  unsigned char digest[16];
  mbedtls_md5_ret(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return hex_lower(digest);
}

}  // namespace zor
