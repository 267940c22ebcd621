#include "core/zip_handles.hpp"
#include "core/payload.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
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

// The work folder and the folders already made below it: each file's folder is made once, not
// asked after again for every file (a status call per file costs under Wine).
struct Folders {
  fs::path work;
  std::set<fs::path> made;
};

// Makes `folder` and those missing between it and the work folder one by one, never the work
// folder itself: once it is gone (another program removed it), no entry lands any more, so a
// folder that lost entries on the way never gets its marker.
[[nodiscard]] Status make_folders(const fs::path& folder, std::string_view name, Folders& folders) {
  if (folder == folders.work || folders.made.contains(folder)) return {};
  if (folder == folder.parent_path()) return fail(fmt::format("{}: outside the work folder", name));
  if (auto r = make_folders(folder.parent_path(), name, folders); !r) return r;
  std::error_code ec;
  fs::create_directory(folder, ec);  // one that is there already is fine
  if (ec) return fail(fmt::format("{}: {}", name, platform::error_text(ec)));
  folders.made.insert(folder);
  return {};
}

[[nodiscard]] Status extract_link(zip_t* archive, zip_uint64_t index, std::string_view name, const fs::path& out,
                                  Folders& folders, std::set<std::string, std::less<>>& links) {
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
  if (auto made = make_folders(out.parent_path(), name, folders); !made) return made;
  if (auto made = platform::create_symlink(out, platform::path_from_utf8(target)); !made)
    return fail(fmt::format("{}: {}", name, made.error()));
  links.emplace(name);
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
                                                           Folders& folders,
                                                           std::set<std::string, std::less<>>& links) {
  const fs::path out = folders.work / platform::path_from_utf8(without_trailing_separator(name));
  if (auto link = link_on_the_way(name, links))
    return fail(fmt::format("\"{}\" lies behind the link \"{}\"", name, *link));
  const auto mode = unix_mode(archive, index);
  if (mode && (*mode & UNIX_TYPE_BITS) == UNIX_SYMLINK) {
    if (name.ends_with('/')) return fail(fmt::format("unsafe link \"{}\"", name));
    if (auto r = extract_link(archive, index, name, out, folders, links); !r) return fail(r.error());
    return std::nullopt;
  }
  if (name.ends_with('/')) {
    if (auto r = make_folders(out, name, folders); !r) return fail(r.error());
    return std::nullopt;
  }
  if (auto r = make_folders(out.parent_path(), name, folders); !r) return fail(r.error());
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

// Into the work folder, made here.
[[nodiscard]] Status extract_all(zip_t* archive, std::span<const unsigned char> bytes, const fs::path& target) {
  if (auto made = platform::create_folders(target); !made) return made;
  std::string buffer(CHUNK, '\0');
  std::set<std::string, std::less<>> links;
  Folders folders{target, {}};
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
    auto job = prepare_entry(archive, index, name, folders, links);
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

// Marker and key files: a folder that another launcher renamed into place is whole too.
bool is_complete(const fs::path& folder, const PayloadArchive& payload) {
  std::error_code ec;
  return fs::is_regular_file(folder / ".complete", ec) && std::ranges::all_of(payload.key_files, [&](std::string_view name) {
           return fs::is_regular_file(folder / platform::path_from_utf8(name), ec);
         });
}

// The launcher that unpacks into a work folder "<id>.tmp-<pid>", while it runs; none for a
// folder whose launcher ended, for this launcher's own name (a run before it that had its id)
// and for every other name.
bool unpacking_elsewhere(std::string_view name) {
  const auto owner = work_folder_owner(name);
  return owner && *owner != platform::own_process_id() && platform::process_alive(*owner);
}

// Removes the folders in root that `chosen` picks, except the payload itself and the work
// folders of launchers that are unpacking right now. A work folder is renamed to a name of this
// launcher's first: should a new launcher that got the ended one's id start writing it, the
// rename takes the folder away from it whole (its next entry fails) rather than a removal
// taking single entries out of it.
template <class Chosen>
void remove_leftovers(const fs::path& root, std::string_view id, const Chosen& chosen) {
  std::vector<fs::path> gone;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    const std::string name = platform::display(it->path().filename());
    if (name == id || !chosen(name) || !it->is_directory(kind_ec) || unpacking_elsewhere(name)) continue;
    gone.push_back(it->path());
  }
  // Clean-up: a leftover that stays only takes room, and the next start tries again.
  for (const auto& folder : gone) {
    if (!work_folder_owner(platform::display(folder.filename()))) {
      (void)platform::remove_tree(folder);
      continue;
    }
    fs::path aside = folder;
    aside += platform::path_from_utf8(fmt::format(".gone-{}", platform::own_process_id()));
    if (platform::rename_replacing(folder, aside)) (void)platform::remove_tree(aside);
  }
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

std::string work_folder_name(std::string_view id, std::uint32_t pid) { return fmt::format("{}.tmp-{}", id, pid); }

std::optional<std::uint32_t> work_folder_owner(std::string_view name) {
  constexpr std::string_view mark = ".tmp-";
  const auto at = name.rfind(mark);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view digits = name.substr(at + mark.size());
  if (digits.empty() || !std::ranges::all_of(digits, [](unsigned char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint32_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return pid;
}

Result<platform::Path> ensure_unpacked(const platform::Path& data_dir, const PayloadArchive& payload,
                                       const UnpackProbe& probe) {
  const fs::path root = data_dir / "app";
  const fs::path final_dir = root / platform::path_from_utf8(payload.id);
  const std::string own_prefix = std::string(payload.id) + ".";
  const bool whole = is_complete(final_dir, payload);
  // This build's work folders whose launchers ended, at every start: one that ended while
  // another finished the unpacking leaves its folder beside a whole payload.
  remove_leftovers(root, payload.id, [&](std::string_view name) { return name.starts_with(own_prefix); });
  if (whole) return final_dir;

  // Every launcher unpacks into a folder of its own, so two started together never write into
  // each other's; whichever renames first wins, the other takes its folder.
  const std::uint32_t me = platform::own_process_id();
  const fs::path work = root / platform::path_from_utf8(work_folder_name(payload.id, me));
  // When another launcher has put a whole folder in place meanwhile, this one's work is not
  // needed: that folder stands instead of a failure, or of the rename that it is in the way of.
  const auto theirs_or = [&](std::string failure) -> Result<platform::Path> {
    if (!is_complete(final_dir, payload)) return fail(std::move(failure));
    (void)platform::remove_tree(work);  // ours alone; what stays goes at the next start
    return final_dir;
  };

  auto archive = open_archive(payload.bytes);
  if (!archive) return fail(archive.error());
  if (auto r = extract_all(archive->get(), payload.bytes, work); !r)
    return theirs_or(fmt::format("Unpacking DOSBox: {}", r.error()));
  if (auto r = platform::write_file(work / ".complete", payload.id); !r) return theirs_or(r.error());
  if (probe) probe("marked");

  std::error_code ec;
  if (fs::exists(fs::symlink_status(final_dir, ec)) && !is_complete(final_dir, payload)) {
    // A half-made folder, or one that lost a key file. Moved aside first, so that a removal
    // still walking it never reaches into the folder renamed there next.
    const fs::path aside = root / platform::path_from_utf8(fmt::format("{}.gone-{}", payload.id, me));
    if (platform::rename_replacing(final_dir, aside)) (void)platform::remove_tree(aside);
  }
  // Windows renames a folder only to a free name, POSIX over an empty folder at most: a whole
  // folder put there in the meantime stays and is used.
  if (auto moved = platform::rename_replacing(work, final_dir); !moved) return theirs_or(moved.error());

  // Other builds' payloads go; files lying directly in "app" and folders that running
  // launchers are unpacking into stay.
  remove_leftovers(root, payload.id, [](std::string_view) { return true; });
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
