/*
 * Reads a file at given positions through one descriptor that the object owns and closes. Reads
 * use pread, so they neither depend on the descriptor's file position nor move it. A handle of -1
 * marks an object that was moved from.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/in_file.hpp"

namespace zor::platform {

Result<InFile> InFile::open(const Path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(last_os_error_text());
  return InFile(fd);
}

InFile::InFile(InFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

InFile& InFile::operator=(InFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

InFile::~InFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Result<std::uint64_t> InFile::size() const {
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) return fail(last_os_error_text());
  // Opening a folder read-only succeeds on POSIX, so it is turned down here.
  if (S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
  return static_cast<std::uint64_t>(st.st_size);
}

// Loops over short reads, so a count below the buffer's size means the end of the file: 4 bytes
// asked at offset 8 of a 10-byte file give 2.
Result<std::size_t> InFile::read_at(std::uint64_t offset, std::span<char> buffer) const {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::pread(static_cast<int>(handle_), buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace zor::platform
