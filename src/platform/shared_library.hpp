#pragma once
// A shared library opened while the program runs: for a dependency that only some of a run's
// work needs, so the program's start does not pay for loading it.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result.hpp"

namespace zor::platform {

class SharedLibrary {
 public:
  // Opens the library by its file name, searched for as the system does, with its symbols kept
  // to itself. It is let go when the last handle goes: nothing it set up may be used after that.
  [[nodiscard]] static Result<SharedLibrary> open(const std::string& name);
  // The same for a library that is loaded already (one another library depends on), and nothing
  // when it is not: it is never loaded for this.
  [[nodiscard]] static std::optional<SharedLibrary> open_loaded(const std::string& name);
  SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  SharedLibrary& operator=(SharedLibrary&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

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
