#pragma once
// Folders with an entry that the system cannot read (Linux: this test program's own readdir()
// stands in for the C library's; no file system at hand makes such entries on demand).
#include <string>

#include "platform/platform.hpp"

namespace zor::test {

// While it lives, the folder lists its entries in byte order of their names, and the read that
// would give the entry `name` fails with EIO instead. The reads after it give the entries that
// follow, or, with `failing_on`, fail as well (a disk that has given up).
class UnreadableEntry {
 public:
  UnreadableEntry(const platform::Path& folder, std::string name, bool failing_on = false);
  ~UnreadableEntry();
  UnreadableEntry(const UnreadableEntry&) = delete;
  UnreadableEntry& operator=(const UnreadableEntry&) = delete;
};

}  // namespace zor::test
