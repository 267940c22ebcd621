/*
 * Makes game files from a fixed generator and packs them as a folder, a zip or a digest table.
 * File content depends only on the file's name, its size and the GAME.EXE variant, so the digests
 * are the same on every run and machine. The table is built from the same generator as the copies,
 * which is what makes it match them.
 */
#include "synthetic_copy.hpp"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>

#include "digest_table_writer.hpp"
#include "game/digest_table.hpp"
#include "game/game_copy.hpp"

namespace zor::tools {
namespace {

constexpr std::size_t GAME_EXE_SIZE = 439'000;

// 64-bit FNV-1a, written out because std::hash may differ between standard libraries and the
// content must not.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// Bytes of a small alphabet from a seeded xorshift, so the files pack like real data (partly).
std::string pattern(std::string_view seed_text, std::size_t size) {
  // Xorshift never leaves a state of zero, so the lowest bit is set to rule that out.
  std::uint64_t x = fnv1a(seed_text) | 1;
  std::string out(size, '\0');
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Six bits of the state give byte values from 0 to 63.
    c = static_cast<char>((x >> 40) & 0x3F);
  }
  return out;
}

std::string game_exe(int variant) {
  std::string exe = pattern("GAME.EXE", GAME_EXE_SIZE);
  exe[0] = 'M';
  exe[1] = 'Z';
  // The variants differ in a stamp, as the releases of one version differ in a few bytes.
  const std::string stamp = fmt::format("Grimholt 2.22 build {:02}", variant);
  // The stamp is 22 characters for a two-digit variant and overwrites bytes 64 to 85, so the
  // file's size does not change.
  std::ranges::copy(stamp, exe.begin() + 0x40);
  return exe;
}

// Spreads the sizes between 20,000 and 169,999 bytes: index 1 gives 72,711, and index 3 wraps
// round to 28,133.
std::size_t dax_size(std::size_t index) { return 20'000 + (index * 52'711) % 150'000; }

}  // namespace

FileSet make_synthetic_copy(const SyntheticCopyOptions& options) {
  FileSet files;
  files["GAME.EXE"] = game_exe(options.game_exe_variant);
  for (std::size_t i = 1; i < REQUIRED_FILES.size(); ++i) {
    const std::string name(REQUIRED_FILES[i]);
    // Seeding with the name gives each file its own content.
    files[name] = pattern(name, dax_size(i));
  }
  if (options.with_disk1) files[std::string(DISK1_NAME)] = "1\r\nsynthetic disk label\r\n";
  return files;
}

std::string synthetic_digest_table() {
  std::vector<std::string> variants;
  // Starts at 1 because the default copy below already brings variant 0.
  for (int v = 1; v < static_cast<int>(GAME_EXE_DIGESTS); ++v) variants.push_back(game_exe(v));
  return digest_table_for(make_synthetic_copy(), variants).value_or("");
}

Status write_copy_folder(const FileSet& files, const platform::Path& folder) {
  return write_file_set(files, folder);
}

Status write_copy_zip(const FileSet& files, const platform::Path& file) {
  // Built in memory and written through the platform layer, so any path works on any system.
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) return fail(zip_error_strerror(&error));
  // Takes a second reference, since closing or discarding the archive releases one and the buffer
  // is still read afterwards.
  zip_source_keep(buffer);
  zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (za == nullptr) {
    zip_source_free(buffer);
    return fail(zip_error_strerror(&error));
  }
  for (const auto& [entry, content] : files) {
    // The source points at the content without copying it, and the data is read in zip_close, so
    // files must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(za, content.data(), content.size(), 0);
    if (data == nullptr || zip_file_add(za, entry.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
      // The archive owns the source only once zip_file_add succeeds; before that it must be freed
      // here.
      if (data != nullptr) zip_source_free(data);
      // The message belongs to the archive, so it is copied before the discard.
      std::string text = zip_strerror(za);
      zip_discard(za);
      zip_source_free(buffer);
      return fail(text);
    }
  }
  // A failed close leaves the archive open, so it still has to be discarded.
  if (zip_close(za) != 0) {
    std::string text = zip_strerror(za);
    zip_discard(za);
    zip_source_free(buffer);
    return fail(text);
  }
  std::string bytes;
  zip_stat_t st;
  if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
    bytes.resize(static_cast<std::size_t>(st.size));
    const zip_int64_t n = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    if (n != static_cast<zip_int64_t>(bytes.size())) bytes.clear();
  }
  zip_source_free(buffer);
  // A failed stat, open or read leaves bytes empty, so this one check covers them.
  if (bytes.empty()) return fail("the archive could not be read back");
  return platform::write_file(file, bytes);
}

}  // namespace zor::tools
