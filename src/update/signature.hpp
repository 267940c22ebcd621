#pragma once
// The release signature: RSASSA-PKCS1-v1_5 with SHA-256 over a manifest's exact bytes, checked
// against the release key built into the program.
#include <string_view>

namespace zor {

// The built-in public release key: a "#" comment line, "n=" with the modulus as 512 lower-case
// hexadecimal digits, and "e=" with the exponent (documentation only; 65537 is built in).
extern const std::string_view RELEASE_KEY_TEXT;
inline constexpr unsigned long RELEASE_KEY_EXPONENT = 65537;

// True when `signature` (exactly 256 raw bytes) is the release key's signature of `manifest`.
bool verify_release_signature(std::string_view manifest, std::string_view signature);
// The same check against another key text of the same form.
bool verify_signature_with_key(std::string_view key_text, std::string_view manifest,
                               std::string_view signature);

}  // namespace zor
