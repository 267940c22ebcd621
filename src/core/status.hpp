#pragma once
#include <string>

namespace zor {

// The one status line: a text for the player and whether it reports a failure.
struct StatusMessage {
  std::string text;
  bool is_error = false;

  [[nodiscard]] static StatusMessage ok(std::string text) { return {std::move(text), false}; }
  [[nodiscard]] static StatusMessage error(std::string text) { return {std::move(text), true}; }
  bool operator==(const StatusMessage&) const = default;
};

}  // namespace zor
