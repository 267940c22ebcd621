/*
 * Wraps dlopen, dlsym and dlclose so that an object holds one reference to a library and gives it
 * back when destroyed.
 */
#include "platform/shared_library.hpp"

#include <dlfcn.h>

namespace zor::platform {

Result<SharedLibrary> SharedLibrary::open(const std::string& name) {
  // RTLD_NOW resolves undefined functions at once, so a missing one fails here, not at its first
  // call.
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    return fail(why != nullptr ? std::string(why) : name + ": cannot be opened");
  }
  return SharedLibrary(handle);
}

std::optional<SharedLibrary> SharedLibrary::open_loaded(const std::string& name) {
  // RTLD_NOLOAD still adds a reference, which the destructor returns.
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (handle == nullptr) return std::nullopt;
  return SharedLibrary(handle);
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

void keep_loaded(std::span<const std::string_view>) {}

}  // namespace zor::platform
