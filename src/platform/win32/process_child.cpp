#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/process.hpp"
#include "platform/win32/command_line.hpp"

namespace zor::platform {
namespace {

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t from_handle(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

void close_handle(std::intptr_t h) {
  // Both empty forms are accepted: -1 marks a handle moved away or never set, and 0 is a null
  // handle.
  if (h != -1 && h != 0) ::CloseHandle(as_handle(h));
}

// Inheritable, so that the child can be given it; the attribute list below limits what a child
// actually inherits to its three streams.
SECURITY_ATTRIBUTES inheritable() {
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.bInheritHandle = TRUE;
  return sa;
}

// The list lives in raw memory from operator new, so it is first torn down by Windows and then
// freed with the matching operator delete.
struct AttributeListDeleter {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const {
    ::DeleteProcThreadAttributeList(list);
    ::operator delete(list);
  }
};
using AttributeList = std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, AttributeListDeleter>;

// The list keeps a pointer to `handles` and does not copy them, so the array must stay alive until
// the process has been created.
[[nodiscard]] Result<AttributeList> handle_list(HANDLE* handles, std::size_t count) {
  // The first call is expected to fail; it only fills in the size needed for one attribute.
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  auto* raw = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(::operator new(size));
  if (!::InitializeProcThreadAttributeList(raw, 1, 0, &size)) {
    // The list was never set up, so the memory is freed directly. Only after this point does the
    // deleter own it.
    const std::string text = last_os_error_text();
    ::operator delete(raw);
    return fail(text);
  }
  AttributeList list(raw);
  if (!::UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                   count * sizeof(HANDLE), nullptr, nullptr))
    return fail(last_os_error_text());
  return list;
}

// Folds only a to z; other letters are compared as they are.
wchar_t upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool same_name(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return upper(x) == upper(y);
         });
}

// Our environment block with `set` put in. Names are compared as Windows does, without case;
// the hidden "=C:" entries (a name starting with "=") are kept.
std::wstring environment_with(const std::vector<std::pair<std::string, OsString>>& set) {
  std::wstring block;
  if (wchar_t* env = ::GetEnvironmentStringsW()) {
    for (const wchar_t* e = env; *e != L'\0'; e += std::wcslen(e) + 1) {
      const std::wstring_view entry = e;
      // Searching from index 1 skips the leading "=" of a hidden entry, so "=C:=C:\dir" has the
      // name "=C:".
      const std::wstring_view name = entry.substr(0, entry.find(L'=', 1));
      // Entries about to be set are left out here and added after the loop, so the old value does
      // not remain beside the new one.
      if (std::ranges::none_of(set, [&](const auto& s) { return same_name(os_from_utf8(s.first), name); })) {
        block += entry;
        block += L'\0';
      }
    }
    ::FreeEnvironmentStringsW(env);
  }
  for (const auto& [name, value] : set) {
    block += os_from_utf8(name) + L"=" + value;
    block += L'\0';
  }
  // One more zero ends the block.
  block += L'\0';
  return block;
}

}  // namespace

Result<ChildLog> ChildLog::create(const Path& path) {
  SECURITY_ATTRIBUTES sa = inheritable();
  // An old log is emptied. Sharing for delete allows the file to be renamed or removed while the
  // child still writes to it.
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  return ChildLog(from_handle(h));
}

ChildLog::ChildLog(ChildLog&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

ChildLog& ChildLog::operator=(ChildLog&& other) noexcept {
  if (this != &other) {
    close_handle(handle_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

ChildLog::~ChildLog() { close_handle(handle_); }

Result<ChildStreams> ChildStreams::into(const ChildLog& log) {
  HANDLE self = ::GetCurrentProcess();
  HANDLE output = nullptr;
  // Output gets a handle of its own while errors use the log's. Both refer to the same open file
  // and share its position, so neither stream overwrites the other.
  if (!::DuplicateHandle(self, as_handle(log.handle_), self, &output, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return fail(last_os_error_text());
  SECURITY_ATTRIBUTES sa = inheritable();
  // The child reads from NUL, so it meets the end of input at once instead of waiting for someone
  // to type.
  HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (input == INVALID_HANDLE_VALUE) {
    const std::string text = last_os_error_text();
    ::CloseHandle(output);
    return fail(text);
  }
  return ChildStreams(from_handle(input), from_handle(output), log.handle_);
}

ChildStreams::ChildStreams(ChildStreams&& other) noexcept
    : input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)),
      error_(std::exchange(other.error_, -1)) {}

// The error handle is not closed here, because it belongs to the log.
ChildStreams::~ChildStreams() {
  close_handle(input_);
  close_handle(output_);
}

Result<Process> Process::start(const Path& program, const std::vector<OsString>& args,
                               const Path& working_dir, const ChildStreams& streams,
                               const StartOptions& options) {
  std::error_code ec;
  // The child has another working folder, where a relative name for itself on its command line
  // would no longer fit.
  const Path absolute = std::filesystem::absolute(program, ec);
  if (ec) return fail(error_text(ec));
  std::wstring line = win32::build_command_line(absolute.native(), args);

  // Declared before the list that points to it, so it is destroyed after that list.
  HANDLE handles[3] = {as_handle(streams.input_), as_handle(streams.output_), as_handle(streams.error_)};
  auto list = handle_list(handles, 3);
  if (!list) return fail(list.error());

  STARTUPINFOEXW si{};
  // The size of the extended structure, which must go together with EXTENDED_STARTUPINFO_PRESENT.
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = handles[0];
  si.StartupInfo.hStdOutput = handles[1];
  si.StartupInfo.hStdError = handles[2];
  si.lpAttributeList = list->get();
  std::wstring env;
  DWORD flags = CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT;
  // Without settings of its own the child gets a null block, which means a copy of our
  // environment.
  if (!options.env.empty()) {
    env = environment_with(options.env);
    flags |= CREATE_UNICODE_ENVIRONMENT;
  }
  HANDLE job = nullptr;
  if (options.own_group) {
    job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return fail(last_os_error_text());
    // Held until it is in the job, so that nothing it starts can escape.
    flags |= CREATE_SUSPENDED;
  }
  PROCESS_INFORMATION pi{};
  // Inheritance must be on for the streams to reach the child at all; the attribute list then
  // narrows it to those three.
  if (!::CreateProcessW(absolute.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                        env.empty() ? nullptr : env.data(), working_dir.c_str(), &si.StartupInfo, &pi)) {
    // Taken before CloseHandle can change the last error.
    const std::string text = last_os_error_text();
    if (job != nullptr) ::CloseHandle(job);
    return fail(text);
  }
  if (job != nullptr) {
    const bool in_job = ::AssignProcessToJobObject(job, pi.hProcess) != 0;
    const std::string text = in_job ? std::string() : last_os_error_text();
    // The child is still suspended and would stay so for good, so it is ended before the error is
    // returned.
    if (!in_job) {
      ::TerminateProcess(pi.hProcess, 1);
      ::CloseHandle(pi.hThread);
      ::CloseHandle(pi.hProcess);
      ::CloseHandle(job);
      return fail(text);
    }
    ::ResumeThread(pi.hThread);
  }
  return Process(from_handle(pi.hProcess), from_handle(pi.hThread), job != nullptr ? from_handle(job) : -1);
}

// Closing the handles does not stop the program: the job is not one that ends its programs
// when its last handle goes.
void Process::let_go() {
  // Each handle is replaced with -1 as it is closed, so a second call does nothing and a later
  // stop returns at once.
  close_handle(std::exchange(thread_, -1));
  close_handle(std::exchange(handle_, -1));
  close_handle(std::exchange(group_, -1));
}

// Ends the whole group when there is a job, otherwise the one program, with exit code 1. It waits
// up to five seconds and ignores the outcome, so the program may still be ending on return. The
// handles stay open, so has_ended and exit_code can still be asked.
void Process::stop() {
  if (handle_ == -1) return;
  if (group_ != -1)
    ::TerminateJobObject(as_handle(group_), 1);
  else
    ::TerminateProcess(as_handle(handle_), 1);
  ::WaitForSingleObject(as_handle(handle_), 5000);
}

std::uint32_t Process::id() const { return ::GetProcessId(reinterpret_cast<HANDLE>(handle_)); }

Result<bool> Process::has_ended() {
  // A wait of 0 only looks at the state and does not block.
  switch (::WaitForSingleObject(as_handle(handle_), 0)) {
    case WAIT_OBJECT_0:
      return true;
    case WAIT_TIMEOUT:
      return false;
    default:
      return fail(last_os_error_text());
  }
}

// Ask only once has_ended says true: for a running program Windows succeeds here and gives 259.
// Codes above the int range turn negative, so 0xC0000005 becomes -1073741819.
Result<int> Process::exit_code() const {
  DWORD code = 0;
  if (!::GetExitCodeProcess(as_handle(handle_), &code)) return fail(last_os_error_text());
  return static_cast<int>(code);
}

}  // namespace zor::platform
