/*
 * Checks that a release signature is accepted for the exact text, signature bytes and key it
 * belongs to, and refused once one of them changes. The tests sign MANIFEST with the development
 * signer, alter one input and expect false. modulus_bytes() supplies the numbers for the range
 * cases, and the last test ties the built-in key text to the key file and the signer, on which the
 * accepting cases rest.
 */
#include <gtest/gtest.h>

#include <mbedtls/bignum.h>

#include "platform/hex.hpp"
#include "support/test_paths.hpp"
#include "update/signature.hpp"
#include "update_fixture.hpp"

namespace zor {
namespace {

const std::string MANIFEST =
    "ZORUPD 1\nVERSION 1.5.0-0fd5254\nFILE ZOR.COM 12345\n"
    "SHA 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n";

// Takes the hex digits from behind "\nn=" (three characters, hence + 3) up to the line end and
// writes them as 256 big-endian bytes. A shorter number is padded with zeros in front; one that
// needs more than 256 bytes fails the second expectation.
std::string modulus_bytes() {
  const std::string_view key = RELEASE_KEY_TEXT;
  const auto from = key.find("\nn=") + 3;
  const std::string hex(key.substr(from, key.find('\n', from) - from));
  mbedtls_mpi n;
  mbedtls_mpi_init(&n);
  std::string bytes(256, '\0');
  EXPECT_EQ(mbedtls_mpi_read_string(&n, 16, hex.c_str()), 0);
  EXPECT_EQ(mbedtls_mpi_write_binary(&n, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()), 0);
  mbedtls_mpi_free(&n);
  return bytes;
}

TEST(ReleaseSignature, TheDevelopmentKeysSignatureVerifies) {
  EXPECT_TRUE(verify_release_signature(MANIFEST, test::sign(MANIFEST)));
  // The empty text has a signature like any other.
  EXPECT_TRUE(verify_release_signature("", test::sign("")));
}

TEST(ReleaseSignature, AnyChangedByteOfTheManifestFails) {
  const std::string signature = test::sign(MANIFEST);
  for (std::size_t i = 0; i < MANIFEST.size(); ++i) {
    std::string changed = MANIFEST;
    // Flipping the lowest bit gives a different byte whatever was there, so no round tests the
    // unchanged manifest.
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_FALSE(verify_release_signature(changed, signature)) << "byte " << i;
  }
  // The same lines with other line ends: a verifier that normalised them before hashing would
  // accept this text.
  std::string crlf;
  for (char c : MANIFEST) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& other : {MANIFEST.substr(0, MANIFEST.size() - 1), MANIFEST + "\n", crlf})
    EXPECT_FALSE(verify_release_signature(other, signature)) << other;
}

TEST(ReleaseSignature, MalformedSignaturesFail) {
  const std::string good = test::sign(MANIFEST);
  std::string flipped = good;
  flipped[128] = static_cast<char>(flipped[128] ^ 0x40);
  const std::string n = modulus_bytes();
  std::string above_n = n;
  above_n[255] = static_cast<char>(above_n[255] + 1);  // n is odd, so no carry
  // The 257-byte case is the same number as the good signature, so it takes a length check to
  // refuse it. The two modulus cases have the right length but lie outside the range of an RSA
  // signature, which must be below n.
  const struct {
    const char* what;
    std::string signature;
  } cases[] = {
      {"255 bytes, value unchanged", good.front() == '\0' ? good.substr(1) : good.substr(0, 255)},
      {"257 bytes with a leading zero", std::string(1, '\0') + good},
      {"equal to the modulus", n},
      {"above the modulus", above_n},
      {"all zero", std::string(256, '\0')},
      {"one bit flipped", flipped},
      {"empty", ""},
  };
  for (const auto& c : cases) EXPECT_FALSE(verify_release_signature(MANIFEST, c.signature)) << c.what;
}

TEST(ReleaseSignature, KeyTextWithoutAUsableModulusRejectsEverything) {
  const std::string signature = test::sign(MANIFEST);
  const std::string key(RELEASE_KEY_TEXT);
  EXPECT_TRUE(verify_signature_with_key(key, MANIFEST, signature));
  // + 1 keeps the newline before "n=" and drops the modulus line; + 3 below also keeps "n=", so
  // that only what follows it changes.
  const std::string without_n = key.substr(0, key.find("\nn=") + 1) + "e=65537\n";
  const std::string not_hex = key.substr(0, key.find("\nn=") + 3) + "xyz\ne=65537\n";
  const std::string negative = key.substr(0, key.find("\nn=") + 3) + "-" + key.substr(key.find("\nn=") + 3);
  for (const std::string& bad : {without_n, not_hex, negative, std::string()})
    EXPECT_FALSE(verify_signature_with_key(bad, MANIFEST, signature)) << bad;
  // White space around the digits does not matter.
  const std::string spaced = key.substr(0, key.find("\nn=") + 3) + "  " + key.substr(key.find("\nn=") + 3);
  EXPECT_TRUE(verify_signature_with_key(spaced, MANIFEST, signature));
}

TEST(ReleaseSignature, BuiltInKeyIsTheConfiguredKeyFile) {
  EXPECT_EQ(RELEASE_KEY_TEXT, test::read(platform::path_from_utf8(test::RELEASE_KEY_FILE)));
  EXPECT_EQ(RELEASE_KEY_TEXT, test::dev_signer().public_key_text(
                                  "ZOR Ascendra development release key (never for distribution)"))
      << "the committed public key file must be the public half of the development key";
}

}  // namespace
}  // namespace zor
