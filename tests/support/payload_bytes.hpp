#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/payload.hpp"

namespace zor::test {

// A payload whose bytes are a test's own string, which outlives the archive.
inline PayloadArchive as_payload(const std::string& bytes, std::string_view id) {
  return {std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), id};
}

}  // namespace zor::test
