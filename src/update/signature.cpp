/*
 * Checks an RSA signature by raising it to the public exponent modulo the key's modulus, then
 * comparing the result with the single padded block that the manifest's hash allows. That block is
 * built here and compared whole, instead of parsing the recovered one, so no padding or trailing
 * byte goes unexamined. A malformed key, a wrong length and a failed big-number call all give
 * false, just as a mismatch does.
 */
#include "update/signature.hpp"

#include <mbedtls/bignum.h>
#include <mbedtls/sha256.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace zor {
namespace {

constexpr std::size_t KEY_BYTES = 256;

constexpr std::array<unsigned char, 19> SHA256_DIGEST_INFO = {
    0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
    0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};

// Owns one Mbed TLS big integer.
struct Mpi {
  mbedtls_mpi v;
  Mpi() { mbedtls_mpi_init(&v); }
  ~Mpi() { mbedtls_mpi_free(&v); }
  // A copy would share the number's storage, and both destructors would free it.
  Mpi(const Mpi&) = delete;
  Mpi& operator=(const Mpi&) = delete;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The first line starting with "n=" decides: if its value isn't hexadecimal the search ends with
// nothing. Trimming lets key text with CRLF line ends work.
std::optional<std::string> modulus_hex(std::string_view key_text) {
  while (!key_text.empty()) {
    const auto end = key_text.find('\n');
    std::string_view line = key_text.substr(0, end);
    key_text.remove_prefix(end == std::string_view::npos ? key_text.size() : end + 1);
    if (!line.starts_with("n=")) continue;
    line.remove_prefix(2);
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    const bool hex = !line.empty() && std::all_of(line.begin(), line.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!hex) return std::nullopt;
    return std::string(line);
  }
  return std::nullopt;
}

// Layout for 256 bytes: 00 01, then 0xff from 2 to 203, a zero at 204, the 19-byte prefix from 205
// and the 32-byte digest from 224.
std::array<unsigned char, KEY_BYTES> expected_encoding(std::string_view manifest) {
  std::array<unsigned char, KEY_BYTES> em{};
  em[0] = 0x00;
  em[1] = 0x01;
  const std::size_t digest_at = KEY_BYTES - 32;
  const std::size_t info_at = digest_at - SHA256_DIGEST_INFO.size();
  std::fill(em.begin() + 2, em.begin() + info_at - 1, 0xff);
  em[info_at - 1] = 0x00;
  std::copy(SHA256_DIGEST_INFO.begin(), SHA256_DIGEST_INFO.end(), em.begin() + info_at);
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size(),
                     em.data() + digest_at, 0);
  return em;
}

}  // namespace

bool verify_signature_with_key(std::string_view key_text, std::string_view manifest,
                               std::string_view signature) {
  const auto hex = modulus_hex(key_text);
  Mpi n, s, e, m;
  if (!hex || mbedtls_mpi_read_string(&n.v, 16, hex->c_str()) != 0) return false;
  if (signature.size() != KEY_BYTES) return false;
  if (mbedtls_mpi_read_binary(&s.v, reinterpret_cast<const unsigned char*>(signature.data()),
                              signature.size()) != 0)
    return false;
  // A value of n or more is refused because s and s + n give the same result, which would let one
  // manifest have several accepted signatures.
  if (mbedtls_mpi_cmp_mpi(&s.v, &n.v) >= 0) return false;
  if (mbedtls_mpi_lset(&e.v, RELEASE_KEY_EXPONENT) != 0) return false;
  if (mbedtls_mpi_exp_mod(&m.v, &s.v, &e.v, &n.v, nullptr) != 0) return false;
  // Minimal big-endian bytes with zeros in front up to the key length; a longer value cannot
  // be the encoding.
  std::array<unsigned char, KEY_BYTES> em{};
  if (mbedtls_mpi_write_binary(&m.v, em.data(), em.size()) != 0) return false;
  return em == expected_encoding(manifest);
}

bool verify_release_signature(std::string_view manifest, std::string_view signature) {
  return verify_signature_with_key(RELEASE_KEY_TEXT, manifest, signature);
}

}  // namespace zor
