#pragma once
// The Hall login: the password never leaves the player's machine. Both sides derive a login
// key from account name and password (PBKDF2-HMAC-SHA-256, the name in capitals as salt); the
// server keeps only that key, and a login answers a fresh challenge with HMAC-SHA-256 under it.
// ZOR.COM and ZORSETUP.COM derive the same key in DOS.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace zor::hall {

inline constexpr unsigned LOGIN_KEY_ROUNDS = 1000;
inline constexpr std::string_view LOGIN_SALT_PREFIX = "ZORHALL:";
inline constexpr std::size_t ACCOUNT_NAME_MAX = 16;
inline constexpr std::size_t ACCOUNT_PASSWORD_MAX = 32;

using LoginKey = std::array<unsigned char, 32>;

// An account name as typed, without surrounding spaces: 1 to 16 printable ASCII characters.
std::optional<std::string> account_name(std::string_view typed);
// Names are the same account when they match without regard to ASCII case.
std::string name_key(std::string_view name);

// PBKDF2-HMAC-SHA-256 (RFC 8018) with a 32-byte result.
Result<LoginKey> pbkdf2_sha256(std::string_view password, std::string_view salt, unsigned rounds);
Result<LoginKey> derive_login_key(std::string_view name, std::string_view password);
// The answer to a challenge: the HMAC of its characters under the key, as 64 hex digits.
Result<std::string> challenge_answer(const LoginKey& key, std::string_view challenge);

std::optional<LoginKey> parse_login_key(std::string_view hex);
std::string key_text(const LoginKey& key);

// Equal texts, compared in time that does not depend on where they differ.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace zor::hall
