/*
 * Hashes bytes held in memory with one Mbed TLS call and returns the digest as text.
 */
#include "update/sha256.hpp"

#include <mbedtls/sha256.h>

#include "platform/hex.hpp"

namespace zor {

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[32];
  // The final 0 selects SHA-256; 1 would select SHA-224.
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest, 0);
  return hex_lower(digest);
}

}  // namespace zor
