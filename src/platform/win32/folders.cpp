#include <windows.h>
#include <shlobj.h>

#include "platform/platform.hpp"

namespace zor::platform {

std::optional<Path> known_folder(KnownFolder folder) {
  // Local app data is the answer for a value that matches neither test below.
  const KNOWNFOLDERID* id = &FOLDERID_LocalAppData;
  if (folder == KnownFolder::RoamingAppData) id = &FOLDERID_RoamingAppData;
  if (folder == KnownFolder::Desktop) id = &FOLDERID_Desktop;
  PWSTR raw = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(*id, 0, nullptr, &raw);
  std::optional<Path> out;
  // The text is copied, because the shell's buffer is freed right after, on failure too.
  if (SUCCEEDED(hr) && raw != nullptr) out = Path(std::wstring(raw));
  ::CoTaskMemFree(raw);
  return out;
}

Result<Path> own_program_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return fail(last_os_error_text());
    // A result as long as the buffer means the path was cut off. The buffer then doubles from 260
    // characters, and the search gives up after trying 33280, the first size past the limit below.
    if (n < buffer.size()) {
      buffer.resize(n);
      return Path(buffer);
    }
    if (buffer.size() >= 32768) return fail(os_error_text(ERROR_INSUFFICIENT_BUFFER));
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<Path> short_path(const Path& path) {
  const DWORD size = ::GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring buffer(size, L'\0');
  const DWORD n = ::GetShortPathNameW(path.c_str(), buffer.data(), size);
  if (n == 0 || n >= size) return std::nullopt;
  buffer.resize(n);
  return Path(buffer);
}

}  // namespace zor::platform
