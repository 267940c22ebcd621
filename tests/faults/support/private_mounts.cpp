#include "support/private_mounts.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fmt/format.h>

namespace zor::test {
namespace {

namespace fs = std::filesystem;

std::optional<std::string>& setup_failure() {
  static std::optional<std::string> failure = "the test program did not enter a mount namespace";
  return failure;
}

bool write_proc_file(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Root needs a mount namespace only. Elsewhere (or where root lacks the right to mount, as in
// many containers) a user namespace makes the process root inside it.
std::optional<std::string> unshare_mounts() {
  if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0) return std::nullopt;
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    return fmt::format("no private mount namespace here: {}", platform::last_os_error_text());
  // Without "deny" an unprivileged process may not map its group.
  (void)write_proc_file("/proc/self/setgroups", "deny");
  if (!write_proc_file("/proc/self/uid_map", fmt::format("0 {} 1", uid)) ||
      !write_proc_file("/proc/self/gid_map", fmt::format("0 {} 1", gid)))
    return fmt::format("no user id mapping in the new namespace: {}", platform::last_os_error_text());
  return std::nullopt;
}

std::string mount_error(std::string_view what, const platform::Path& where) {
  return fmt::format("{} {}: {}", what, platform::display(where), platform::last_os_error_text());
}

}  // namespace

void enter_private_mounts() {
  auto& failure = setup_failure();
  failure = unshare_mounts();
  if (failure) return;
  // Mounts made here must not travel back to the namespace we came from.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    failure = mount_error("cannot make private:", "/");
    return;
  }
  // Some sandboxes allow the namespace but still refuse a tmpfs: find out now.
  TempDir probe("mount-probe");
  if (::mount("zor-probe", probe.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    failure = mount_error("cannot mount a tmpfs on", probe.path());
    return;
  }
  ::umount2(probe.path().c_str(), MNT_DETACH);
}

std::optional<std::string> mounts_unavailable() { return setup_failure(); }

SmallFileSystem::SmallFileSystem(std::uint64_t bytes)
    : dir_("small-fs"), options_(fmt::format("size={}k,mode=0755", (bytes + 1023) / 1024)) {
  if (::mount("zor-small", path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) != 0) {
    ADD_FAILURE() << mount_error("cannot mount a tmpfs on", path());
    return;
  }
  mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
  if (mounted_) ::umount2(path().c_str(), MNT_DETACH);
}

std::uint64_t SmallFileSystem::free_bytes() const {
  struct statvfs st {};
  if (::statvfs(path().c_str(), &st) != 0) {
    ADD_FAILURE() << mount_error("no file system figures for", path());
    return 0;
  }
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

void SmallFileSystem::leave_free(std::uint64_t bytes) {
  unfill();
  const std::uint64_t free_now = free_bytes();
  if (free_now <= bytes) return;
  const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << mount_error("cannot create", filler());
  const std::string block(1 << 16, '\0');
  std::uint64_t left = free_now - bytes;
  while (left > 0) {
    const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
    const ssize_t written = ::write(fd, block.data(), n);
    if (written <= 0) break;  // full: the filler has taken what there was
    left -= static_cast<std::uint64_t>(written);
  }
  ::close(fd);
}

void SmallFileSystem::unfill() {
  std::error_code ec;
  fs::remove(filler(), ec);
}

void SmallFileSystem::set_read_only(bool read_only) {
  const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0);
  ASSERT_EQ(::mount(nullptr, path().c_str(), nullptr, flags, options_.c_str()), 0)
      << mount_error("cannot remount", path());
}

ReadOnlyFolder::ReadOnlyFolder(platform::Path folder) : folder_(std::move(folder)) {
  if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    ADD_FAILURE() << mount_error("cannot bind", folder_);
    return;
  }
  mounted_ = true;
  // A bind mount takes the read-only flag only in a second, remounting call.
  if (::mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    ADD_FAILURE() << mount_error("cannot make read-only:", folder_);
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace zor::test
