#pragma once
// A shared library opened while the program runs: for a dependency that only some of a run's
// work needs, so the program's start does not pay for loading it.
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace zor::platform {

class SharedLibrary {
 public:
  // Opens the library by its file name, searched for as the system does, with its symbols kept
  // to itself. It stays loaded for the rest of the run: whatever it set up stays valid.
  [[nodiscard]] static Result<SharedLibrary> open(const std::string& name);

  // The address of an exported symbol, or null when the library has none of that name.
  void* symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

// Keeps each of the named libraries that is loaded now in memory until the process ends, however
// often it is freed: for a library whose own unloading is not safe. Windows only; elsewhere it
// does nothing.
void keep_loaded(std::span<const std::string_view> names);

}  // namespace zor::platform
