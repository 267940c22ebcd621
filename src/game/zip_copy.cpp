/*
 * Reads a game copy out of a zip into memory, keyed by upper-case file name. The archive is opened
 * over a callback source that keeps its own file position, so libzip asks for bytes as it needs
 * them. Entry names are first decoded and screened, then the folder holding GAME.EXE is chosen,
 * and only known files directly in that folder are unpacked. One entry that fails to unpack fails
 * the whole read.
 */
#include <zip.h>

#include <fmt/format.h>
#include <algorithm>
#include <memory>
#include <optional>
#include <ranges>
#include <vector>

#include "core/zip_handles.hpp"
#include "game/copy_readers.hpp"
#include "platform/in_file.hpp"
#include "platform/utf8.hpp"

namespace zor {
namespace {

// libzip reads the archive in place through this source, so an archive of any size costs only
// what is read from it.
struct FileSource {
  platform::InFile file;
  std::uint64_t size = 0;
  // Where the next read starts; opening resets it, reads and seeks move it.
  std::uint64_t offset = 0;
  // The latest failure, kept until libzip asks for it with ZIP_SOURCE_ERROR.
  zip_error_t error{};
};

// What `data` and `len` mean depends on the command: a buffer to fill, a zip_stat_t, or the seek
// arguments. A failure is stored in the state's error and reported as -1.
zip_int64_t file_source(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* src = static_cast<FileSource*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      src->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      auto n = src->file.read_at(src->offset, {static_cast<char*>(data), static_cast<std::size_t>(len)});
      if (!n) {
        zip_error_set(&src->error, ZIP_ER_READ, 0);
        return -1;
      }
      // Moves by the bytes really read, which may be fewer than asked for.
      src->offset += *n;
      return static_cast<zip_int64_t>(*n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = src->size;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&src->error, data, len);
    case ZIP_SOURCE_FREE:
      // The source owns its state, so this is where the state ends; nothing may use it afterwards.
      zip_error_fini(&src->error);
      delete src;
      return 0;
    case ZIP_SOURCE_SEEK: {
      // Turns a seek from the start, the current position or the end into an absolute offset, and
      // refuses one outside the file. With size 1000, a seek of -22 from the end gives 978.
      const zip_int64_t at = zip_source_seek_compute_offset(src->offset, src->size, data, len, &src->error);
      if (at < 0) return -1;
      src->offset = static_cast<std::uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(src->offset);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&src->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

using zip::Archive;
using zip::Entry;

// Copies the message before releasing the error, because the text may belong to it. The caller
// must not use the error again without a new init.
std::string zip_error_text(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

[[nodiscard]] Result<Archive> open_archive(const platform::Path& path) {
  auto file = platform::InFile::open(path);
  if (!file) return fail(file.error());
  auto size = file->size();
  if (!size) return fail(size.error());
  auto* state = new FileSource{std::move(*file), *size, 0, {}};
  zip_error_init(&state->error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(file_source, state, &error);
  if (source == nullptr) {
    // No source was made to take the state over, so it is released by hand here. Once a source
    // exists, freeing the source does it through ZIP_SOURCE_FREE.
    zip_error_fini(&state->error);
    delete state;
    return fail(fmt::format("Can't read that zip: {}", zip_error_text(&error)));
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    // A failed open leaves the source with the caller; a successful one hands it to the archive.
    zip_source_free(source);
    return fail(fmt::format("Can't read that zip: {}", zip_error_text(&error)));
  }
  zip_error_fini(&error);
  return Archive(archive);
}

// UTF-8 when the bytes are UTF-8, else code page 437 (libzip converts it).
std::string entry_name(zip_t* archive, zip_uint64_t index) {
  const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
  if (raw == nullptr) return {};
  if (utf8::is_valid(raw)) return raw;
  const char* converted = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
  return converted == nullptr ? utf8::sanitize(raw) : converted;
}

// The whole entry. Its declared size bounds what is held, and the content must fill it exactly;
// libzip checks the CRC-32 when the last byte has been read.
[[nodiscard]] Result<std::string> read_entry(zip_t* archive, zip_uint64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0) return fail(zip_strerror(archive));
  if ((st.valid & ZIP_STAT_SIZE) == 0) return fail("size not recorded");
  // Checked before the buffer is allocated, so a huge declared size costs no memory.
  if (st.size > MAX_GAME_FILE_SIZE) return fail("far larger than any game file");
  Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) return fail(zip_strerror(archive));
  std::string out;
  bool failed = false;
  // The string takes the length the lambda returns, so data that ends early shows below as a size
  // smaller than declared.
  out.resize_and_overwrite(static_cast<std::size_t>(st.size), [&](char* data, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      const zip_int64_t r = zip_fread(entry.get(), data + got, n - got);
      failed = r < 0;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  });
  // Tested before the size, since a failed read also leaves the string short and its own message
  // says more.
  if (failed) return fail(zip_file_strerror(entry.get()));
  if (out.size() != st.size) return fail("less data than the zip declares");
  char more;
  // Asks for one byte past the declared size, where 0 is the good answer. It also brings out an
  // error that libzip reports only at the end of the data, and is the only read an empty entry
  // gets.
  const zip_int64_t r = zip_fread(entry.get(), &more, 1);
  if (r < 0) return fail(zip_file_strerror(entry.get()));
  if (r > 0) return fail("more data than the zip declares");
  return out;
}

constexpr std::string_view GAME_EXE = "GAME.EXE";

// Folders split at "/" and, as older Windows tools write them, at "\". None when the name climbs
// out ("..") or is absolute ("/x", "C:\x"): no such entry is part of a copy. A DOS name never
// holds a ":".
std::optional<std::string> copy_entry_name(std::string name) {
  std::ranges::replace(name, '\\', '/');
  if (name.starts_with('/')) return std::nullopt;
  // Parts are compared whole, so "A/../B" is refused while "A..B" passes.
  for (const auto part : std::views::split(name, '/')) {
    const std::string_view text(part.begin(), part.end());
    if (text == ".." || text.find(':') != std::string_view::npos) return std::nullopt;
  }
  return name;
}

// A copy's folder names, as DOS reads them, match in any case of their ASCII letters.
bool in_folder(std::string_view name, std::string_view folder) {
  // The folder comes with its closing slash, so "Zor/" matches "ZOR/GAME.EXE" but not
  // "ZORK/GAME.EXE". An empty folder, for a copy at the zip's root, matches every name.
  return name.size() >= folder.size() && equals_ignoring_ascii_case(name.substr(0, folder.size()), folder);
}

}  // namespace

Result<FileSet> read_zip_copy(const platform::Path& file) {
  auto archive = open_archive(file);
  if (!archive) return fail(archive.error());
  zip_t* za = archive->get();

  const zip_int64_t count = zip_get_num_entries(za, 0);
  std::vector<std::optional<std::string>> names;
  names.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
  // Refused names keep an empty place, so a position in `names` is also the entry's index in the
  // archive, which read_entry needs.
  for (zip_int64_t i = 0; i < count; ++i) names.push_back(copy_entry_name(entry_name(za, static_cast<zip_uint64_t>(i))));

  const std::string* game_exe = nullptr;
  for (const auto& entry : names) {
    if (!entry) continue;
    const std::string& name = *entry;
    const std::size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string::npos ? name : std::string_view(name).substr(slash + 1);
    // The shortest full name wins, and the first among equals: "ZOR/GAME.EXE" (12) beats
    // "ZOR/BACKUP/GAME.EXE" (19). The pointer stays good because `names` no longer changes.
    if (equals_ignoring_ascii_case(last, GAME_EXE) && (game_exe == nullptr || name.size() < game_exe->size()))
      game_exe = &name;
  }
  if (game_exe == nullptr) return fail("No GAME.EXE in that zip.");
  // Cuts the 8 letters of GAME.EXE off the end: "ZOR/GAME.EXE" leaves "ZOR/".
  const std::string prefix = game_exe->substr(0, game_exe->size() - GAME_EXE.size());

  FileSet files;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i] || !in_folder(*names[i], prefix)) continue;
    const std::string rest = ascii_upper(std::string_view(*names[i]).substr(prefix.size()));
    // A slash left in the rest means a deeper folder, whose files are not part of this copy.
    if (rest.find('/') != std::string::npos || !is_known_name(rest)) continue;
    auto content = read_entry(za, i);
    if (!content)
      return fail(fmt::format(
          "Can't unpack {} from that zip ({}). Old zips sometimes use a packing method we can't "
          "read: unzip it yourself and pick the folder instead.",
          rest, content.error()));
    // Entries whose names differ only in case share one key, and the later one stays.
    files[rest] = std::move(*content);
  }
  return files;
}

}  // namespace zor
