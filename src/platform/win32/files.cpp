/*
 * Reads, writes, copies, renames and deletes files and folders through Win32 calls, and turns a
 * failed call into a result with the system's error text. Deleting a tree goes depth first: the
 * entry point looks up the top path, then a recursive helper empties each real folder before
 * removing it and hands the first failure back. A file being written is owned by an object whose
 * handle_ is -1 when it holds nothing, which is what lets it be moved, closed early and destroyed
 * without closing a handle twice.
 */
#include <windows.h>

#include <utility>

#include "platform/file_copy.hpp"
#include "platform/platform.hpp"

namespace zor::platform {

Result<std::string> read_file(const Path& path) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  std::string out;
  LARGE_INTEGER size{};
  // The size only helps to reserve memory. The loop below reads until ReadFile gives 0 bytes, so a
  // file that grows meanwhile is still read to its end.
  if (::GetFileSizeEx(h, &size) && size.QuadPart > 0)
    out.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
      // Saved before CloseHandle, which may overwrite the last error.
      const DWORD err = ::GetLastError();
      ::CloseHandle(h);
      return fail(os_error_text(static_cast<int>(err)));
    }
    if (n == 0) break;
    out.append(buffer, n);
  }
  ::CloseHandle(h);
  return out;
}

// Native calls throughout, so the player reads Windows' own message and code (a file that another
// program holds open says so) rather than the C library's nearest errno.
Status create_folders(const Path& path) {
  if (path.empty()) return {};
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {};
    // The name is taken by something that is not a folder.
    return fail(os_error_text(ERROR_ALREADY_EXISTS));
  }
  const Path parent = path.parent_path();
  // Parents are made first, and the root ends the recursion: for C:\a\b, C:\a is made by a nested
  // call, which stops there because its own parent is the root path.
  if (!parent.empty() && parent != path && parent != path.root_path())
    if (auto made = create_folders(parent); !made) return made;
  // Already existing is fine here: another program may have made the folder since the check above,
  // or the path ends in a separator and the parent step has just made the same folder.
  if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return fail(last_os_error_text());
  return {};
}

namespace {

bool is_gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A read-only file cannot be deleted until the flag is cleared.
bool delete_file(const Path& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY)
    ::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  return ::DeleteFileW(path.c_str()) != 0;
}

// Keeps the first failure and goes on, so one locked file does not leave the rest behind.
void remove_entry(const Path& path, DWORD attributes, DWORD& first_error) {
  auto note = [&first_error](DWORD error) {
    // An entry that vanished meanwhile needs no removal, so it does not count as a failure.
    if (!is_gone(error) && first_error == ERROR_SUCCESS) first_error = error;
  };
  // A link or junction goes itself; what it points to stays.
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  if (folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE find = ::FindFirstFileExW((path / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
      note(::GetLastError());
    } else {
      do {
        const std::wstring_view name = found.cFileName;
        // Following these two would lead back into the folder itself and up into its parent.
        if (name == L"." || name == L"..") continue;
        // The attributes come from the listing, so links are told apart from folders without
        // another lookup.
        remove_entry(path / name, found.dwFileAttributes, first_error);
      } while (::FindNextFileW(find, &found));
      ::FindClose(find);
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
      ::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // Works only on an empty folder. If something inside could not be removed this fails too, but
    // `note` keeps the earlier error, which tells the cause.
    if (!::RemoveDirectoryW(path.c_str())) note(::GetLastError());
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    // A link to a folder still counts as a directory, which DeleteFileW would refuse.
    if (!::RemoveDirectoryW(path.c_str())) note(::GetLastError());
  } else if (!delete_file(path, attributes)) {
    note(::GetLastError());
  }
}

}  // namespace

// Not std::filesystem::remove_all: libstdc++'s Windows walk retries an entry it listed but can no
// longer find, forever, and that happens whenever a file vanishes between listing and removal.
Status remove_tree(const Path& path) {
  if (path.empty()) return {};
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // A path that is already missing is success, so removing twice does no harm.
    if (is_gone(error)) return {};
    return fail(os_error_text(static_cast<int>(error)));
  }
  DWORD first_error = ERROR_SUCCESS;
  remove_entry(path, attributes, first_error);
  if (first_error != ERROR_SUCCESS) return fail(os_error_text(static_cast<int>(first_error)));
  return {};
}

Result<FileStamp> file_stamp(const Path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return fail(last_os_error_text());
  // Size and time each come as two 32-bit halves: a high half of 1 and a low half of 5 make
  // 4294967301. The cast before the shift keeps the high bits from being lost. The time counts
  // 100-nanosecond steps.
  return FileStamp{(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                   static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                             data.ftLastWriteTime.dwLowDateTime)};
}

Status copy_file(const Path& from, const Path& to) {
  // FALSE lets the copy overwrite an existing target. It writes straight into it, unlike
  // copy_file_replacing.
  if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) return fail(last_os_error_text());
  return {};
}

Status rename_replacing(const Path& from, const Path& to) {
  // Windows replaces files only; a folder moves to a free name.
  const DWORD attributes = ::GetFileAttributesW(from.c_str());
  // When the lookup fails the path is treated as a file, and MoveFileExW then reports the error.
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  // Without MOVEFILE_COPY_ALLOWED a folder cannot move to another volume; that comes back as a
  // failure.
  if (!::MoveFileExW(from.c_str(), to.c_str(), folder ? 0 : MOVEFILE_REPLACE_EXISTING)) return fail(last_os_error_text());
  return {};
}

Status create_symlink(const Path&, const Path&) { return fail("symbolic links are not made on Windows"); }

// CREATE_ALWAYS empties a file that already exists. Others may read it while it is open, but not
// open it for writing.
Result<OutFile> OutFile::create(const Path& path, unsigned /*mode*/) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  return OutFile(reinterpret_cast<std::intptr_t>(h));
}

OutFile::OutFile(OutFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

OutFile& OutFile::operator=(OutFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed before the new handle is taken over; any error from that
    // close is dropped.
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

OutFile::~OutFile() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

Status OutFile::write(std::string_view bytes) {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes pieces of 1, 1 and 0.5 when each is written in full.
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return fail(last_os_error_text());
    // Moves on by what was really written, so a short write is continued rather than lost.
    bytes.remove_prefix(written);
  }
  return {};
}

Status OutFile::close() {
  // The handle is given up before the call, so the destructor will not close it again even if this
  // fails. A second close does nothing and succeeds. Unlike the destructor, this reports the
  // error.
  const std::intptr_t h = std::exchange(handle_, -1);
  if (h != -1 && !::CloseHandle(reinterpret_cast<HANDLE>(h))) return fail(last_os_error_text());
  return {};
}

}  // namespace zor::platform
