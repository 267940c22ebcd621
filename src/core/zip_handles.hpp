#pragma once
// Owning handles for libzip's archive and entry, shared by the payload and the game-copy reader.
#include <zip.h>

#include <memory>

namespace zor::zip {

struct ArchiveCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

}  // namespace zor::zip
