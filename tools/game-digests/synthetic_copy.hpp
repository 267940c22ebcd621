#pragma once
// A made-up game copy of the same shape as a genuine 2.22 one: the 29 required files (GAME.EXE of
// 439,000 bytes in 12 variants) and DISK.1, with deterministic content. Its digest table is the
// development build's, so the whole flow runs without the real game files.
#include <string>

#include "game/file_set.hpp"
#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace zor::tools {

struct SyntheticCopyOptions {
  int game_exe_variant = 0;  // 0 to 11
  bool with_disk1 = true;
};

FileSet make_synthetic_copy(const SyntheticCopyOptions& options = {});

// The md5sum-form table of every variant: GAME.EXE's 12 digests, then one line per .DAX file.
std::string synthetic_digest_table();

// A copy as files in a folder, or as a .zip with every file at the root and Deflate-packed.
Status write_copy_folder(const FileSet& files, const platform::Path& folder);
Status write_copy_zip(const FileSet& files, const platform::Path& file);

}  // namespace zor::tools
