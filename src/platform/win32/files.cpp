#include <windows.h>

#include <utility>

#include "platform/platform.hpp"

namespace zor::platform {

Result<std::string> read_file(const Path& path) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  std::string out;
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(h, &size) && size.QuadPart > 0)
    out.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
      const DWORD err = ::GetLastError();
      ::CloseHandle(h);
      return fail(os_error_text(static_cast<int>(err)));
    }
    if (n == 0) break;
    out.append(buffer, n);
  }
  ::CloseHandle(h);
  return out;
}

Status write_file(const Path& path, std::string_view bytes) {
  auto file = OutFile::create(path);
  if (!file) return fail(file.error());
  if (auto w = file->write(bytes); !w) return w;
  return file->close();
}

// Native calls throughout, so the player reads Windows' own message and code (a file that another
// program holds open says so) rather than the C library's nearest errno.
Status create_folders(const Path& path) {
  if (path.empty()) return {};
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {};
    return fail(os_error_text(ERROR_ALREADY_EXISTS));
  }
  const Path parent = path.parent_path();
  if (!parent.empty() && parent != path && parent != path.root_path())
    if (auto made = create_folders(parent); !made) return made;
  if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return fail(last_os_error_text());
  return {};
}

Status rename_replacing(const Path& from, const Path& to) {
  // Windows replaces files only; a folder moves to a free name.
  const DWORD attributes = ::GetFileAttributesW(from.c_str());
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!::MoveFileExW(from.c_str(), to.c_str(), folder ? 0 : MOVEFILE_REPLACE_EXISTING)) return fail(last_os_error_text());
  return {};
}

Status create_symlink(const Path&, const Path&) { return fail("symbolic links are not made on Windows"); }

Result<OutFile> OutFile::create(const Path& path, unsigned /*mode*/) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  return OutFile(reinterpret_cast<std::intptr_t>(h));
}

OutFile::OutFile(OutFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

OutFile& OutFile::operator=(OutFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

OutFile::~OutFile() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

Status OutFile::write(std::string_view bytes) {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return fail(last_os_error_text());
    bytes.remove_prefix(written);
  }
  return {};
}

Status OutFile::close() {
  const std::intptr_t h = std::exchange(handle_, -1);
  if (h != -1 && !::CloseHandle(reinterpret_cast<HANDLE>(h))) return fail(last_os_error_text());
  return {};
}

}  // namespace zor::platform
