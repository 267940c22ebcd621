#pragma once
// Everything the launcher needs of the operating system. Only src/platform includes OS headers;
// posix/ and win32/ implement this header and CMake picks one.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/result.hpp"

namespace zor::platform {

using Path = std::filesystem::path;
// The OS's own string: bytes on POSIX, UTF-16 on Windows. Arguments and environment values stay
// in this form until shown, so a name the OS accepts is never damaged on the way.
using OsString = Path::string_type;

// ---- text and errors ---------------------------------------------------------------------

// "{OS message} (os error {code})"; code is errno on POSIX, a Windows error code on Windows.
std::string os_error_text(int code);
// The same for the calling thread's last OS error (errno / GetLastError).
std::string last_os_error_text();
// The same for an error of std::filesystem or of this layer.
std::string error_text(const std::error_code& ec);

// A path's text as UTF-8, with anything that is not valid Unicode replaced by U+FFFD.
std::string display(const Path& path);
std::string display_os(const OsString& text);
// A path from UTF-8 text (file names inside archives, settings, tests).
Path path_from_utf8(std::string_view utf8);
OsString os_from_utf8(std::string_view utf8);

// ---- where things are --------------------------------------------------------------------

enum class KnownFolder { LocalAppData, RoamingAppData, Desktop };
// Empty when the system cannot name the folder.
std::optional<Path> known_folder(KnownFolder folder);

// The running program's own file (the module file name on Windows, /proc/self/exe on Linux).
[[nodiscard]] Result<Path> own_program_path();

// Canonical form (absolute, links and dot components resolved), or empty when the path
// cannot be resolved, for instance because nothing exists there.
std::optional<Path> canonical(const Path& path);

// Windows: the path of an existing file or folder in its 8.3 short form, for programs that take
// only ANSI paths; where the volume keeps no short name for a part, that part stays long. POSIX:
// none.
std::optional<Path> short_path(const Path& path);

// ---- environment and command line --------------------------------------------------------

// The variable's value when it exists; an empty value is a value.
std::optional<OsString> get_env(std::string_view name);
// The proxy for plain http when it is named only as HTTP_PROXY, which libcurl does not read; the
// system's network settings, so it is read at each request as libcurl reads the others.
std::optional<OsString> upper_case_http_proxy();
// For tests and the stand-ins they start.
void set_env(std::string_view name, const OsString& value);
void unset_env(std::string_view name);

// The process's arguments after the program name, in the OS's own form. On Windows they come
// from the wide command line, so argv is ignored there.
std::vector<OsString> command_line_args(int argc, char** argv);

// ---- files -------------------------------------------------------------------------------

// Whole-file read. The error is the system error text.
[[nodiscard]] Result<std::string> read_file(const Path& path);
// Whole-file write: create or truncate, then write.
[[nodiscard]] Status write_file(const Path& path, std::string_view bytes);
// Makes the folder with its parents; an existing folder is fine. The error is the system's own
// text and code.
[[nodiscard]] Status create_folders(const Path& path);
// Renames a file over another, replacing it (a folder is renamed to a name that is free). The error is the system's own text and code
// (Windows: GetLastError, so a file held open by another program says so).
[[nodiscard]] Status rename_replacing(const Path& from, const Path& to);
// Write beside, then rename: the bytes go to "{path}{staged}", which is then renamed over the
// path, so a full disk, a crash or a locked target leaves the old file whole. Whatever step
// fails, the staged file is removed again. The error is the system error text.
[[nodiscard]] Status replace_file(const Path& path, std::string_view bytes, std::string_view staged = ".NEW");
// Removes a file, or a folder with everything in it. What is not there, or vanishes while the
// tree is walked (another program, or a file whose deletion was pending), counts as removed.
// Each entry is tried once, so the call always ends. The error is the first system error text.
[[nodiscard]] Status remove_tree(const Path& path);

// What tells a program file from the one that was at its path before: its size and when it last
// changed (POSIX: the status change time, which every rewrite or replacement moves; Windows: the
// last write). Links are followed.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t changed = 0;  // nanoseconds (POSIX) or 100-nanosecond ticks (Windows)
  bool operator==(const FileStamp&) const = default;
};
[[nodiscard]] Result<FileStamp> file_stamp(const Path& path);

// A symbolic link at `link` holding `target` as given, unresolved. Windows: refused (making one
// there takes a privilege players lack, and the Windows payload has none).
[[nodiscard]] Status create_symlink(const Path& link, const Path& target);

// A file being written piece by piece (unpacking, downloads). Closed by the destructor when
// not closed explicitly; an explicit close reports a late write error.
class OutFile {
 public:
  // A new file gets the POSIX permission bits of `mode` less the umask; only the lowest nine
  // count, so no set-id or sticky bit ever arrives. Windows has no such bits and ignores it.
  [[nodiscard]] static Result<OutFile> create(const Path& path, unsigned mode = 0666);
  OutFile(OutFile&& other) noexcept;
  OutFile& operator=(OutFile&& other) noexcept;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();

  [[nodiscard]] Status write(std::string_view bytes);
  [[nodiscard]] Status close();

 private:
  explicit OutFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

// ---- processes ---------------------------------------------------------------------------

// Start a program with arguments and do not wait for it (the hand-over, file managers).
// The error is the system error text.
[[nodiscard]] Status start_detached(const Path& program, const std::vector<OsString>& args);

// This process's id as other processes see it.
std::uint32_t own_process_id();
// Whether a process with this id exists now (POSIX: one that could be signalled, a zombie too;
// Windows: one that has not ended). One that belongs to another user counts, and so does an
// unrelated program that got the id of one that ended: "no" is certain, "yes" only likely.
bool process_alive(std::uint32_t id);

}  // namespace zor::platform
