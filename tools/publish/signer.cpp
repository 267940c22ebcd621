/*
 * Signs bytes with an RSA private key and prints the matching public key. load is the way in: it
 * parses the PEM file, accepts only the one key size and exponent allowed, copies out the modulus
 * and seeds the random generator. sign then uses the key and generator, while key_id and
 * public_key_text need just the modulus.
 */
#include "signer.hpp"

#include <fmt/format.h>
#include <mbedtls/bignum.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/rsa.h>
#include <mbedtls/sha256.h>

#include <array>

#include "platform/hex.hpp"
#include "update/sha256.hpp"
#include "update/signature.hpp"

namespace zor::publish {

struct ReleaseSigner::Impl {
  mbedtls_pk_context pk;
  // PKCS#1 v1.5 signatures are deterministic; the generator only blinds the private-key
  // operation against timing attacks.
  mbedtls_entropy_context entropy;
  // Once seeded, it keeps a pointer to entropy, so an Impl must stay at one address. Moving a
  // ReleaseSigner moves only the unique_ptr.
  mbedtls_ctr_drbg_context drbg;
  // The public modulus, most significant byte first; 2048 bits fill the 256 bytes exactly.
  std::array<unsigned char, 256> modulus{};

  // Initializing all three contexts at once lets the destructor free them after any early return
  // in load.
  Impl() {
    mbedtls_pk_init(&pk);
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
  }
  ~Impl() {
    // The generator goes before the entropy source it points to.
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
    mbedtls_pk_free(&pk);
  }
  // A copy would make two destructors free the same key.
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
};

ReleaseSigner::ReleaseSigner(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ReleaseSigner::ReleaseSigner(ReleaseSigner&&) noexcept = default;
ReleaseSigner& ReleaseSigner::operator=(ReleaseSigner&&) noexcept = default;
// Defined here, where Impl is complete, because unique_ptr needs that to delete it.
ReleaseSigner::~ReleaseSigner() = default;

Result<ReleaseSigner> ReleaseSigner::load(const platform::Path& pem_file) {
  const std::string shown = platform::display(pem_file);
  auto pem = platform::read_file(pem_file);
  if (!pem) return fail(fmt::format("{}: {}", shown, pem.error()));
  auto impl = std::make_unique<Impl>();
  // Mbed TLS reads PEM text only with its terminating zero counted in the length.
  const int parsed = mbedtls_pk_parse_key(&impl->pk, reinterpret_cast<const unsigned char*>(pem->c_str()),
                                          pem->size() + 1, nullptr, 0);
  if (parsed != 0) return fail(fmt::format("{}: not a private key in PEM form", shown));
  if (mbedtls_pk_get_type(&impl->pk) != MBEDTLS_PK_RSA)
    return fail(fmt::format("{}: not an RSA key", shown));

  // Points into pk, which still owns it, so it is not freed here.
  mbedtls_rsa_context* rsa = mbedtls_pk_rsa(impl->pk);
  mbedtls_mpi n, e;
  mbedtls_mpi_init(&n);
  mbedtls_mpi_init(&e);
  // The null arguments skip the private parts; only n and e are exported. The size test comes
  // before the write, so the modulus always fits its array.
  const bool fits = mbedtls_rsa_export(rsa, &n, nullptr, nullptr, nullptr, &e) == 0 &&
                    mbedtls_mpi_bitlen(&n) == 2048 && mbedtls_mpi_cmp_int(&e, RELEASE_KEY_EXPONENT) == 0 &&
                    mbedtls_mpi_write_binary(&n, impl->modulus.data(), impl->modulus.size()) == 0;
  // Freed before the verdict is examined, so a rejected key leaks nothing.
  mbedtls_mpi_free(&n);
  mbedtls_mpi_free(&e);
  if (!fits) return fail(fmt::format("{}: the key must be 2048-bit RSA with exponent 65537", shown));

  constexpr std::string_view personal = "zor-publish";
  if (mbedtls_ctr_drbg_seed(&impl->drbg, mbedtls_entropy_func, &impl->entropy,
                            reinterpret_cast<const unsigned char*>(personal.data()), personal.size()) != 0)
    return fail("no random numbers for signing");
  return ReleaseSigner(std::move(impl));
}

Result<std::string> ReleaseSigner::sign(std::string_view bytes) const {
  unsigned char hash[32];
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), hash, 0);
  // Sized for the largest number the library handles, then cut to the real length below.
  std::string signature(MBEDTLS_MPI_MAX_SIZE, '\0');
  std::size_t length = 0;
  const int rc = mbedtls_pk_sign(&impl_->pk, MBEDTLS_MD_SHA256, hash, sizeof hash,
                                 reinterpret_cast<unsigned char*>(signature.data()), &length,
                                 mbedtls_ctr_drbg_random, &impl_->drbg);
  // A 2048-bit key gives 2048 / 8 = 256 bytes; any other length counts as a failure.
  if (rc != 0 || length != 256) return fail(fmt::format("signing failed (Mbed TLS error {})", rc));
  signature.resize(length);
  return signature;
}

// The first 16 hex digits stand for the first 8 bytes of the modulus's SHA-256.
std::string ReleaseSigner::key_id() const { return sha256_hex(std::string_view(
    reinterpret_cast<const char*>(impl_->modulus.data()), impl_->modulus.size())).substr(0, 16); }

std::string ReleaseSigner::public_key_text(std::string_view name) const {
  // The name appears only in the "#" line; n is written as 512 hex digits and e in decimal.
  return fmt::format("# {}, key id {}\nn={}\ne={}\n", name, key_id(), hex_lower(impl_->modulus),
                     RELEASE_KEY_EXPONENT);
}

}  // namespace zor::publish
