#pragma once
// Operations return their value or the message a player reads; nothing throws across modules.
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
