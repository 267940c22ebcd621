#include "core/zip_handles.hpp"
#include "core/payload.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fmt/format.h>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "core/build_constants.hpp"
#include "core/task.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

using zip::Archive;
using zip::Entry;

[[nodiscard]] Result<Archive> open_archive(std::span<const unsigned char> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  zip_error_fini(&error);
  return Archive(archive);
}

bool is_reserved_device_name(std::string_view component) {
  // Windows ignores an extension and trailing dots or spaces after these names.
  std::string base(component.substr(0, component.find('.')));
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  std::ranges::transform(base, base.begin(), [](unsigned char c) { return std::toupper(c); });
  static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  if (std::ranges::find(plain, base) != plain.end()) return true;
  if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")))
    return base[3] >= '0' && base[3] <= '9';
  return base == "CONIN$" || base == "CONOUT$";
}

// The mode an archive made on Unix records (its type and permission bits); nothing from other
// systems, whose attributes mean something else.
constexpr std::uint32_t UNIX_TYPE_BITS = 0170000;
constexpr std::uint32_t UNIX_SYMLINK = 0120000;
constexpr std::size_t MAX_LINK_TARGET = 4096;

std::optional<std::uint32_t> unix_mode(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
    return std::nullopt;
  return attributes >> 16;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A name without the folder entry's own "/", so that "a/" and the link "a" compare equal.
std::string_view without_trailing_separator(std::string_view name) {
  return name.ends_with('/') ? name.substr(0, name.size() - 1) : name;
}

// An entry below a link made earlier (or in its place) would be written wherever the link
// points, which the link's own check did not foresee: "d -> ." then "d/l -> ../.." leaves.
std::optional<std::string_view> link_on_the_way(std::string_view name, const std::set<std::string, std::less<>>& links) {
  const std::string_view whole = without_trailing_separator(name);
  for (std::size_t i = 0; i <= whole.size(); ++i) {
    if (i < whole.size() && !is_separator(whole[i])) continue;
    const std::string_view prefix = whole.substr(0, i);
    if (links.contains(prefix)) return prefix;
  }
  return std::nullopt;
}

[[nodiscard]] Status extract_link(zip_t* archive, zip_uint64_t index, std::string_view name, const fs::path& out,
                                  std::set<std::string, std::less<>>& links) {
  Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) return fail(fmt::format("{}: {}", name, zip_strerror(archive)));
  std::string target;
  std::array<char, 1024> chunk;
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), chunk.data(), chunk.size());
    if (n < 0) return fail(fmt::format("{}: {}", name, zip_file_strerror(entry.get())));
    if (n == 0) break;
    target.append(chunk.data(), static_cast<std::size_t>(n));
    if (target.size() > MAX_LINK_TARGET) return fail(fmt::format("{}: link target too long", name));
  }
  if (!is_safe_link_target(name, target)) return fail(fmt::format("unsafe link \"{}\" -> \"{}\"", name, target));
  if (auto made = platform::create_folders(out.parent_path()); !made)
    return fail(fmt::format("{}: {}", name, made.error()));
  if (auto made = platform::create_symlink(out, platform::path_from_utf8(target)); !made)
    return fail(fmt::format("{}: {}", name, made.error()));
  links.emplace(name);
  return {};
}

// Folders already made in this unpacking: each file's parent is made once, not asked after again
// for every file (a status call per file costs under Wine).
using MadeFolders = std::set<fs::path>;

[[nodiscard]] Status make_parent(const fs::path& out, std::string_view name, MadeFolders& made) {
  const fs::path parent = out.parent_path();
  if (made.contains(parent)) return {};
  if (auto r = platform::create_folders(parent); !r) return fail(fmt::format("{}: {}", name, r.error()));
  made.insert(parent);
  return {};
}

// Inflates one file entry into out, whose folder exists.
[[nodiscard]] Status write_entry(zip_t* archive, zip_uint64_t index, std::string_view name, const fs::path& out,
                                 unsigned permissions, std::string& buffer) {
  Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) return fail(fmt::format("{}: {}", name, zip_strerror(archive)));
  auto file = platform::OutFile::create(out, permissions);
  if (!file) return fail(fmt::format("{}: {}", name, file.error()));
  for (;;) {
    // libzip checks the CRC-32 when the last byte has been read and fails that read.
    const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (n < 0) return fail(fmt::format("{}: {}", name, zip_file_strerror(entry.get())));
    if (n == 0) break;
    if (auto w = file->write(std::string_view(buffer.data(), static_cast<std::size_t>(n))); !w)
      return fail(fmt::format("{}: {}", name, w.error()));
  }
  if (auto c = file->close(); !c) return fail(fmt::format("{}: {}", name, c.error()));
  return {};
}

// A file entry that is to be written: where, and with which permission bits.
struct FileJob {
  zip_uint64_t index;
  std::string name;
  fs::path out;
  unsigned permissions;
};

// Makes folders and links itself; a file entry is left to the caller as a job, ready to write.
[[nodiscard]] Result<std::optional<FileJob>> prepare_entry(zip_t* archive, zip_uint64_t index, std::string_view name,
                                                           const fs::path& target, MadeFolders& made,
                                                           std::set<std::string, std::less<>>& links) {
  const fs::path out = target / platform::path_from_utf8(name);
  if (auto link = link_on_the_way(name, links))
    return fail(fmt::format("\"{}\" lies behind the link \"{}\"", name, *link));
  const auto mode = unix_mode(archive, index);
  if (mode && (*mode & UNIX_TYPE_BITS) == UNIX_SYMLINK) {
    if (name.ends_with('/')) return fail(fmt::format("unsafe link \"{}\"", name));
    if (auto r = extract_link(archive, index, name, out, links); !r) return fail(r.error());
    return std::nullopt;
  }
  if (name.ends_with('/')) {
    if (auto r = platform::create_folders(out); !r) return fail(fmt::format("{}: {}", name, r.error()));
    made.insert(out.parent_path());  // "a/b/" has the folder itself as its parent path
    return std::nullopt;
  }
  if (auto r = make_parent(out, name, made); !r) return fail(r.error());
  // The executable bits travel; a mode without permissions (writers that record none) gets the
  // usual ones.
  const unsigned permissions = mode && (*mode & 0777) != 0 ? *mode & 0777 : 0666;
  return FileJob{index, std::string(name), out, permissions};
}

constexpr std::size_t CHUNK = 1 << 20;
// An entry this big (the emulator's program) is inflated on a worker of its own while the other
// entries are written; smaller ones are not worth a thread.
constexpr zip_uint64_t OWN_WORKER_BYTES = 8 << 20;

zip_uint64_t entry_size(zip_t* archive, zip_uint64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) return 0;
  return st.size;
}

bool same_name_on_any_system(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The big entry on its own thread, from its own handle on the same bytes (a libzip archive is
// not for two threads at once). Its outcome is read after the join.
class BigEntryWorker {
 public:
  BigEntryWorker(std::span<const unsigned char> bytes, FileJob job) : job_(std::move(job)) {
    thread_ = JoiningThread([this, bytes](StopToken) {
      auto archive = open_archive(bytes);
      if (!archive) {
        outcome_ = fail(fmt::format("{}: {}", job_.name, archive.error()));
        return;
      }
      std::string buffer(CHUNK, '\0');
      outcome_ = write_entry(archive->get(), job_.index, job_.name, job_.out, job_.permissions, buffer);
    });
  }
  BigEntryWorker(const BigEntryWorker&) = delete;
  BigEntryWorker& operator=(const BigEntryWorker&) = delete;

  const std::string& name() const { return job_.name; }
  // Waits for the entry, also when the unpacking has failed elsewhere: a failure of its own comes
  // first in archive order and is the one to report.
  [[nodiscard]] Status finish() {
    if (thread_.joinable()) thread_.join();
    return outcome_;
  }

 private:
  FileJob job_;
  Status outcome_;
  JoiningThread thread_;  // last: joined before the job and the outcome go
};

[[nodiscard]] Status extract_all(zip_t* archive, std::span<const unsigned char> bytes, const fs::path& target) {
  if (auto made = platform::create_folders(target); !made) return made;
  std::string buffer(CHUNK, '\0');
  std::set<std::string, std::less<>> links;
  MadeFolders made;
  std::optional<BigEntryWorker> worker;
  const auto written = [&](Status mine) -> Status {
    if (!worker) return mine;
    Status its = worker->finish();
    worker.reset();
    return its ? mine : its;
  };
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (raw == nullptr) return written(fail(zip_strerror(archive)));
    const std::string_view name = raw;
    if (!is_safe_entry_name(name)) return written(fail(fmt::format("unsafe entry name \"{}\"", name)));
    // A second entry of the worker's name is written after the worker's, as in archive order.
    if (worker && same_name_on_any_system(name, worker->name()))
      if (auto r = written({}); !r) return r;
    auto job = prepare_entry(archive, index, name, target, made, links);
    if (!job) return written(fail(job.error()));
    if (!*job) continue;
    if (!worker && entry_size(archive, index) >= OWN_WORKER_BYTES) {
      try {
        worker.emplace(bytes, **job);
        continue;
      } catch (const std::system_error&) {
        // No thread to be had: this entry is written here like the others.
      }
    }
    if (auto r = write_entry(archive, (*job)->index, name, (*job)->out, (*job)->permissions, buffer); !r)
      return written(r);
  }
  return written({});
}

}  // namespace

bool is_safe_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  std::string_view rest = name;
  while (!rest.empty()) {
    const auto sep = rest.find_first_of("/\\");
    const std::string_view part = rest.substr(0, sep);
    rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    if (part.empty()) {
      if (sep == std::string_view::npos || rest.empty()) break;  // the folder entry's own "/"
      return false;                                             // "a//b"
    }
    // ":" names a drive or an alternate data stream on Windows.
    if (part == "." || part == ".." || part.find(':') != std::string_view::npos) return false;
    if (std::ranges::any_of(part, [](unsigned char c) { return c < 0x20; })) return false;
    if (is_reserved_device_name(part)) return false;
  }
  return true;
}

bool is_safe_link_target(std::string_view link_name, std::string_view target) {
  // Links are made on POSIX only, where a backslash is part of a name, not a step down.
  if (link_name.find('\\') != std::string_view::npos) return false;
  if (target.empty() || target.front() == '/') return false;
  if (std::ranges::any_of(target, [](unsigned char c) { return c < 0x20 || c == '\\' || c == ':'; })) return false;
  // ".." only at the start, and no further up than the link's own folder: once the target
  // descends, every step is a name, so it cannot come back up through a link it passed.
  const auto depth = static_cast<std::size_t>(std::ranges::count(link_name, '/'));
  std::size_t ups = 0;
  bool descending = false;
  std::string_view rest = target;
  for (;;) {
    const auto sep = rest.find('/');
    const std::string_view part = rest.substr(0, sep);
    if (part.empty() || part == ".") return false;
    if (part == "..") {
      if (descending || ++ups > depth) return false;
    } else {
      descending = true;
    }
    if (sep == std::string_view::npos) break;
    rest = rest.substr(sep + 1);
  }
  return true;
}

Result<platform::Path> ensure_unpacked(const platform::Path& data_dir, const PayloadArchive& payload) {
  const fs::path root = data_dir / "app";
  const fs::path id = platform::path_from_utf8(payload.id);
  const fs::path final_dir = root / id;
  std::error_code ec;
  if (fs::is_regular_file(final_dir / ".complete", ec) &&
      std::ranges::all_of(payload.key_files, [&](std::string_view name) {
        return fs::is_regular_file(final_dir / platform::path_from_utf8(name), ec);
      }))
    return final_dir;

  const fs::path temporary = root / platform::path_from_utf8(std::string(payload.id) + ".tmp");
  (void)platform::remove_tree(temporary);  // often not there; extraction reports what matters

  auto archive = open_archive(payload.bytes);
  if (!archive) return fail(archive.error());
  if (auto r = extract_all(archive->get(), payload.bytes, temporary); !r)
    return fail(fmt::format("Unpacking DOSBox: {}", r.error()));
  if (auto r = platform::write_file(temporary / ".complete", payload.id); !r) return fail(r.error());

  (void)platform::remove_tree(final_dir);  // a half-made folder; the rename reports a failure
  if (auto moved = platform::rename_replacing(temporary, final_dir); !moved) return fail(moved.error());

  // Other builds' payloads go; files lying directly in "app" stay.
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    if (it->path().filename() != id && it->is_directory(kind_ec)) stale.push_back(it->path());
  }
  // Clean-up: an old build's payload that stays only takes room, and the next unpacking tries again.
  for (const auto& folder : stale) (void)platform::remove_tree(folder);
  return final_dir;
}

Runtime resolve_runtime_paths(const platform::Path& data_dir, const PayloadArchive& payload, const Environment& env) {
  auto unpacked = ensure_unpacked(data_dir, payload);
  if (!unpacked) return fail(unpacked.error());
  RuntimePaths paths;
  paths.unpacked = *unpacked;
  paths.dosbox_named = env.dosbox;
  if (env.files) {
    paths.files = platform::Path(*env.files);
  } else {
    paths.files = *unpacked / "files";
  }
  find_emulator(paths);
  return paths;
}

void find_emulator(RuntimePaths& paths) {
  paths.emulator.clear();
  paths.emulator_flatpak = false;
  paths.dialect.reset();
  paths.dialect_stamp.reset();
  paths.emulator_missing.clear();
  std::error_code ec;
  if (paths.dosbox_named) {
    const platform::Path named(*paths.dosbox_named);
    if (fs::is_regular_file(named, ec)) {
      paths.emulator = named;
      // Windows players have only the payload's Staging; the variable names a stand-in for it.
      if (PLATFORM_NAME == "windows") paths.dialect = DosboxDialect{};
    } else {
      paths.emulator_missing = fmt::format("DOSBox is missing ({}). Please download ZOR Ascendra again.",
                                           platform::display(named));
    }
    return;
  }
  const platform::Path carried =
      paths.unpacked / "dosbox" / platform::path_from_utf8(std::string("dosbox") + std::string(EXE_SUFFIX));
  if (fs::is_regular_file(carried, ec)) {
    // The build carries DOSBox Staging of the current release.
    paths.emulator = carried;
    paths.dialect = DosboxDialect{};
    return;
  }
  auto installed = platform::find_installed_dosbox(carried);
  if (!installed) {
    paths.emulator_missing = installed.error();
    return;
  }
  paths.emulator = std::move(installed->program);
  paths.emulator_flatpak = installed->flatpak;
}

std::vector<platform::OsString> emulator_lead_args(const RuntimePaths& paths, const platform::Path& data_dir) {
  std::vector<platform::OsString> args;
  if (paths.emulator_flatpak) args = platform::flatpak_run_args(data_dir);
  args.insert(args.end(), paths.emulator_lead.begin(), paths.emulator_lead.end());
  return args;
}

}  // namespace zor
