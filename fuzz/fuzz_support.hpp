#pragma once
// Shared by every fuzz target: a broken property aborts with its text, so libFuzzer keeps the
// input as a crash; a scratch folder for the targets that read or write files.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace zor::fuzz {

[[noreturn]] void property_broken(const char* what, const char* file, int line);

#define ZOR_FUZZ_CHECK(condition) \
  ((condition) ? void() : ::zor::fuzz::property_broken(#condition, __FILE__, __LINE__))

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at the separator's first occurrences: as many pieces as asked for, the last
// one holding the rest (empty pieces when the separator runs out).
std::vector<std::string_view> split_input(std::string_view input, char separator, std::size_t pieces);

// A folder of this process below the temporary folder, made on first use and removed at exit.
const platform::Path& scratch_folder();

// Everything below root: relative path -> content for files, "folder/" -> "" for folders and
// "name@" -> link target for links (never followed).
std::map<std::string, std::string> tree(const platform::Path& root);

}  // namespace zor::fuzz
