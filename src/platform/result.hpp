#pragma once
// Operations return their value or the message a player reads; nothing throws across modules.
// Every function returning one is [[nodiscard]]: a caller reports the message, or drops it with
// (void) and a comment saying why nothing is lost.
#include <expected>
#include <string>

namespace zor {

template <typename T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace zor
