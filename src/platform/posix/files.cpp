/*
 * Implements file access on POSIX descriptors and std::filesystem, turning each failure into
 * system error text. Reads and writes loop until all bytes have moved, because one call may
 * transfer fewer than asked. OutFile owns its descriptor, and -1 marks one that has been closed or
 * moved from.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/file_copy.hpp"
#include "platform/platform.hpp"

namespace zor::platform {
namespace {

[[nodiscard]] Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal arrived before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    // A short write is normal: if 4096 of 10000 bytes went out, the next round sends the remaining
    // 5904.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Result<std::string> read_file(const Path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(last_os_error_text());
  struct stat st {};
  // Opening a folder for reading succeeds on POSIX, so it is refused here with the matching error.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(os_error_text(EISDIR));
  }
  std::string out;
  // The size is just a hint to save reallocations; the loop reads to the real end, even if the
  // file grows or reports size 0.
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      return fail(os_error_text(err));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

Status create_folders(const Path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return fail(error_text(ec));
  return {};
}

Status remove_tree(const Path& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  // An entry that vanishes during the walk counts as removed.
  if (ec && ec != std::errc::no_such_file_or_directory) return fail(error_text(ec));
  return {};
}

Result<FileStamp> file_stamp(const Path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(last_os_error_text());
  // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2000000005.
  return FileStamp{static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

Status copy_file(const Path& from, const Path& to) {
  std::error_code ec;
  // Writes straight into the target, so a failure midway can leave it incomplete, unlike
  // copy_file_replacing.
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return fail(error_text(ec));
  return {};
}

Status rename_replacing(const Path& from, const Path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(last_os_error_text());
  return {};
}

Status create_symlink(const Path& link, const Path& target) {
  if (::symlink(target.c_str(), link.c_str()) != 0) return fail(last_os_error_text());
  return {};
}

Result<OutFile> OutFile::create(const Path& path, unsigned mode) {
  // The mask drops set-id and sticky bits: 04755 becomes 0755. An existing file is emptied but
  // keeps its own permissions.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode & 0777));
  if (fd < 0) return fail(last_os_error_text());
  return OutFile(fd);
}

OutFile::OutFile(OutFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

OutFile& OutFile::operator=(OutFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the other is taken over, or it would leak.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

OutFile::~OutFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Status OutFile::write(std::string_view bytes) { return write_all(static_cast<int>(handle_), bytes); }

Status OutFile::close() {
  // The handle is cleared before closing, so the destructor cannot close the number again after it
  // may have been reused. A second call finds -1 and succeeds.
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  if (fd >= 0 && ::close(fd) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace zor::platform
