#include "platform/shared_library.hpp"

#include <windows.h>

#include <fmt/format.h>

#include "platform/platform.hpp"

namespace zor::platform {

Result<SharedLibrary> SharedLibrary::open(const std::string& name) {
  HMODULE module = ::LoadLibraryW(os_from_utf8(name).c_str());
  if (module == nullptr) return fail(fmt::format("{}: {}", name, last_os_error_text()));
  return SharedLibrary(module);
}

std::optional<SharedLibrary> SharedLibrary::open_loaded(const std::string& name) {
  HMODULE module = nullptr;
  // Without flags the library's count goes up, as for LoadLibrary.
  if (!::GetModuleHandleExW(0, os_from_utf8(name).c_str(), &module)) return std::nullopt;
  return SharedLibrary(module);
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::symbol(const char* name) const {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void keep_loaded(std::span<const std::string_view> names) {
  for (const std::string_view name : names) {
    HMODULE module = nullptr;
    // Fails for a library that is not loaded, which has nothing to keep.
    (void)::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, os_from_utf8(name).c_str(), &module);
  }
}

}  // namespace zor::platform
