/*
 * Loads a shortcut into the shell's link object through COM and copies out its target and working
 * folder as wide strings. One interface of the object loads the file and another answers the
 * queries, so Load has to come first. A failing step returns at once with a reason, and
 * destructors release the interfaces on that path too.
 */
#include "support/shortcut_file.hpp"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <fmt/format.h>

namespace zor::test {

namespace {

std::string hresult_text(HRESULT hr) { return fmt::format("HRESULT 0x{:08X}", static_cast<unsigned long>(hr)); }

template <typename T>
struct Releaser {
  T* p = nullptr;
  ~Releaser() {
    if (p != nullptr) p->Release();
  }
};

}  // namespace

Result<ShortcutFile> read_shortcut(const std::filesystem::path& file) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE, for a thread already initialized in this mode, counts as success and needs its own
  // CoUninitialize. Declared before both Releasers, uninit is destroyed last, after the interfaces
  // are released.
  struct Uninit {
    bool on;
    ~Uninit() {
      if (on) CoUninitialize();
    }
  } uninit{SUCCEEDED(init)};

  Releaser<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.p));
  if (FAILED(hr)) return fail("no shell link object: " + hresult_text(hr));
  Releaser<IPersistFile> persist;
  hr = link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist.p));
  if (FAILED(hr)) return fail("the link object cannot load files: " + hresult_text(hr));
  hr = persist.p->Load(file.c_str(), STGM_READ);
  if (FAILED(hr)) return fail("not a shortcut that loads: " + hresult_text(hr));

  ShortcutFile read;
  wchar_t buffer[MAX_PATH * 4] = {};
  // The target as the shell opens it: from the link's item list. (GetPath under Wine gives the
  // location record's copy of the path in the ANSI code page, which loses what that lacks.)
  PIDLIST_ABSOLUTE item_list = nullptr;
  hr = link.p->GetIDList(&item_list);
  // GetIDList can succeed with a null list when the link has no target, so the pointer is tested
  // as well.
  if (FAILED(hr) || item_list == nullptr) return fail("no target: " + hresult_text(hr));
  const bool named = SHGetPathFromIDListEx(item_list, buffer, static_cast<DWORD>(std::size(buffer)), GPFIDL_DEFAULT);
  CoTaskMemFree(item_list);
  if (!named) return fail("the target is no file system path");
  read.target = buffer;
  buffer[0] = L'\0';
  hr = link.p->GetWorkingDirectory(buffer, static_cast<int>(std::size(buffer)));
  if (FAILED(hr)) return fail("no working folder: " + hresult_text(hr));
  read.working_dir = buffer;
  return read;
}

}  // namespace zor::test
