/*
 * Turns typed names and passwords into login keys and checks the answers built on them.
 * derive_login_key folds the name with name_key and salts PBKDF2 with it; challenge_answer then
 * uses the key for an HMAC, and same_secret compares the hex texts. No state is kept between
 * calls. The folding, the prefix and the round count all shape the key, so changing one makes
 * stored keys stop matching.
 */
#include "login_key.hpp"

#include <fmt/format.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>

#include "platform/hex.hpp"

namespace zor::hall {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const mbedtls_md_info_t* sha256() { return mbedtls_md_info_from_type(MBEDTLS_MD_SHA256); }

}  // namespace

std::optional<std::string> account_name(std::string_view typed) {
  while (!typed.empty() && is_blank(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && is_blank(typed.back())) typed.remove_suffix(1);
  // Measured after trimming, so blanks around a 16-character name do no harm.
  if (typed.empty() || typed.size() > ACCOUNT_NAME_MAX) return std::nullopt;
  for (char c : typed) {
    // Bytes from 0x80 up are refused whether char is signed or not: as negative values they fail
    // the first test, as large ones the second.
    if (c < 0x20 || c > 0x7E) return std::nullopt;
  }
  return std::string(typed);
}

std::string name_key(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

Result<LoginKey> pbkdf2_sha256(std::string_view password, std::string_view salt, unsigned rounds) {
  mbedtls_md_context_t md;
  mbedtls_md_init(&md);
  LoginKey key{};
  // The final 1 asks for HMAC support, which PBKDF2 needs.
  int rc = mbedtls_md_setup(&md, sha256(), 1);
  if (rc == 0) {
    rc = mbedtls_pkcs5_pbkdf2_hmac(&md, reinterpret_cast<const unsigned char*>(password.data()),
                                   password.size(), reinterpret_cast<const unsigned char*>(salt.data()),
                                   salt.size(), rounds, key.size(), key.data());
  }
  // Freed before rc is examined, so failure releases the context too.
  mbedtls_md_free(&md);
  if (rc != 0) return fail(fmt::format("deriving the login key failed (mbedtls {})", rc));
  return key;
}

Result<LoginKey> derive_login_key(std::string_view name, std::string_view password) {
  // For "Alice" the salt is "ZORHALL:ALICE", so any spelling of the name gives the same key.
  return pbkdf2_sha256(password, std::string(LOGIN_SALT_PREFIX) + name_key(name), LOGIN_KEY_ROUNDS);
}

Result<std::string> challenge_answer(const LoginKey& key, std::string_view challenge) {
  std::array<unsigned char, 32> mac{};
  const int rc = mbedtls_md_hmac(sha256(), key.data(), key.size(),
                                 reinterpret_cast<const unsigned char*>(challenge.data()),
                                 challenge.size(), mac.data());
  if (rc != 0) return fail(fmt::format("computing the challenge answer failed (mbedtls {})", rc));
  return hex_lower(mac);
}

std::optional<LoginKey> parse_login_key(std::string_view hex) {
  LoginKey key{};
  // Exactly 64 digits, which also keeps the indexes below in range.
  if (hex.size() != key.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int hi = hex_digit(hex[2 * i]);
    const int lo = hex_digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "a7" gives 10 * 16 + 7 = 167.
    key[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return key;
}

std::string key_text(const LoginKey& key) { return hex_lower(key); }

bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differing bits pile up in diff with no early exit: 'a' (0x61) against 'c' (0x63) leaves 0x02,
  // and later equal characters can't clear it.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace zor::hall
