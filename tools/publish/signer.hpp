#pragma once
// The private half of a release key, loaded from a PEM file, and what the publishing side
// makes with it.
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace zor::publish {

class ReleaseSigner {
 public:
  // A 2048-bit RSA private key with the public exponent 65537, the only kind the launcher
  // can check.
  static Result<ReleaseSigner> load(const platform::Path& pem_file);
  ReleaseSigner(ReleaseSigner&&) noexcept;
  ReleaseSigner& operator=(ReleaseSigner&&) noexcept;
  ~ReleaseSigner();

  // The 256 raw bytes of the RSASSA-PKCS1-v1_5 SHA-256 signature of `bytes`.
  Result<std::string> sign(std::string_view bytes) const;
  // The launcher's public key file: a "#" line naming the key with its key id, "n=" with the
  // modulus in 512 lower-case hexadecimal digits, "e=65537".
  std::string public_key_text(std::string_view name) const;
  // The first 16 hexadecimal digits of the SHA-256 of the modulus' 256 big-endian bytes.
  std::string key_id() const;

 private:
  struct Impl;
  explicit ReleaseSigner(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zor::publish
