/*
 * Replaces readdir() and closedir() for the whole program, so that one chosen entry of one folder
 * fails with EIO. UnreadableEntry arms the folder by device and inode and disarms it when
 * destroyed; other folders go straight to the C library. The armed folder is read completely on
 * the first call, sorted and then served from memory until closedir() drops the listing. One mutex
 * guards all of this state.
 */
#include "unreadable_entry.hpp"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct Armed {
  dev_t device = 0;
  ino_t inode = 0;
  std::string unreadable;
  bool failing_on = false;
};

struct Listing {
  std::vector<dirent> entries;
  std::size_t next = 0;
  bool failed = false;
};

std::mutex mutex;
// Only one folder is armed at a time: a second UnreadableEntry replaces the first, and the
// destructor of either one disarms it.
std::optional<Armed> armed;
std::map<DIR*, Listing> listings;

template <typename F>
F real(const char* name) {
  // RTLD_NEXT skips this program's own definition; a plain call to readdir() here would end up in
  // the replacement again.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool is_armed_folder(DIR* dir) {
  struct stat st {};
  return fstat(dirfd(dir), &st) == 0 && st.st_dev == armed->device && st.st_ino == armed->inode;
}

}  // namespace

// Found before the C library's by every caller in this program, libstdc++'s directory_iterator
// among them.
extern "C" struct dirent* readdir(DIR* dir) {
  using Readdir = struct dirent* (*)(DIR*);
  static const auto real_readdir = real<Readdir>("readdir");
  std::lock_guard lock(mutex);
  if (!armed || !is_armed_folder(dir)) return real_readdir(dir);
  auto [at, fresh] = listings.try_emplace(dir);
  Listing& listing = at->second;
  if (fresh) {
    while (const dirent* e = real_readdir(dir)) listing.entries.push_back(*e);
    std::ranges::sort(listing.entries, [](const dirent& a, const dirent& b) { return std::strcmp(a.d_name, b.d_name) < 0; });
  }
  if (listing.failed && armed->failing_on) {
    errno = EIO;
    return nullptr;
  }
  if (listing.next == listing.entries.size()) return nullptr;
  // The position moves on before the name is checked, so the read after a failure gives the entry
  // that follows.
  dirent& e = listing.entries[listing.next++];
  if (e.d_name == armed->unreadable) {
    listing.failed = true;
    errno = EIO;
    return nullptr;
  }
  return &e;
}

extern "C" int closedir(DIR* dir) {
  using Closedir = int (*)(DIR*);
  static const auto real_closedir = real<Closedir>("closedir");
  {
    std::lock_guard lock(mutex);
    // Erased before the stream is closed, because the C library may reuse the address for a new
    // stream, which would then inherit this listing.
    listings.erase(dir);
  }
  return real_closedir(dir);
}

namespace zor::test {

UnreadableEntry::UnreadableEntry(const platform::Path& folder, std::string name, bool failing_on) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return;
  std::lock_guard lock(mutex);
  armed = Armed{st.st_dev, st.st_ino, std::move(name), failing_on};
}

UnreadableEntry::~UnreadableEntry() {
  std::lock_guard lock(mutex);
  armed.reset();
}

}  // namespace zor::test
