#pragma once
// A shared library opened while the program runs: for a dependency that only some of a run's
// work needs, so the program's start does not pay for loading it.
#include <string>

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

}  // namespace zor::platform
