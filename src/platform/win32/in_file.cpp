/*
 * Opens a file for reading at chosen offsets. The object owns the handle, with -1 in handle_
 * meaning none, and each read names its own position, so callers need not seek first.
 */
#include <windows.h>

#include <utility>

#include "platform/in_file.hpp"

namespace zor::platform {
namespace {

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

Result<InFile> InFile::open(const Path& path) {
  // Sharing for writing lets this open a file that another program is still writing.
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  return InFile(reinterpret_cast<std::intptr_t>(h));
}

// The source is left with -1, so its destructor closes nothing.
InFile::InFile(InFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

InFile& InFile::operator=(InFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) ::CloseHandle(as_handle(handle_));
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

InFile::~InFile() {
  if (handle_ != -1) ::CloseHandle(as_handle(handle_));
}

Result<std::uint64_t> InFile::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(as_handle(handle_), &size)) return fail(last_os_error_text());
  return static_cast<std::uint64_t>(size.QuadPart);
}

// Fills the buffer as far as the file goes. A count below the buffer's size means the end was
// reached; an error drops the bytes read so far. An empty buffer gives 0 without a read.
Result<std::size_t> InFile::read_at(std::uint64_t offset, std::span<char> buffer) const {
  std::size_t done = 0;
  while (done < buffer.size()) {
    OVERLAPPED at{};
    const std::uint64_t position = offset + done;
    // The position is split in two halves: 4294967301 becomes 1 in OffsetHigh and 5 in Offset.
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const std::size_t left = buffer.size() - done;
    // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB.
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!::ReadFile(as_handle(handle_), buffer.data() + done, chunk, &n, &at)) {
      // With an explicit position, reading at or past the end is reported as this error, which is
      // not a failure here.
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return fail(last_os_error_text());
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace zor::platform
