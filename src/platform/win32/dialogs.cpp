// The shell's common file dialog (IFileOpenDialog), owned by the window that is active on this
// thread so that the launcher's window waits behind it.
#include "platform/dialogs.hpp"

#include <windows.h>
#include <shobjidl.h>

#include <fmt/format.h>

namespace zor::platform {
namespace {

enum class Pick { Folder, ZipFile };

template <typename T>
struct ComPtr {
  T* p = nullptr;
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p != nullptr) p->Release();
  }
  T* operator->() const { return p; }
};

std::string com_error(HRESULT hr) {
  // Most shell failures carry a Windows error code; the others are shown as they are.
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return os_error_text(HRESULT_CODE(hr));
  return fmt::format("The file chooser failed (error 0x{:08X})", static_cast<unsigned long>(hr));
}

[[nodiscard]] Result<std::optional<Path>> show(Pick pick, std::string_view title) {
  ComPtr<IFileOpenDialog> dialog;
  HRESULT hr = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&dialog.p));
  if (FAILED(hr)) return fail(com_error(hr));
  FILEOPENDIALOGOPTIONS options = 0;
  hr = dialog->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
  if (pick == Pick::Folder) {
    options |= FOS_PICKFOLDERS;
    if (SUCCEEDED(hr)) hr = dialog->SetTitle(os_from_utf8(title).c_str());
  } else {
    options |= FOS_FILEMUSTEXIST;
    const COMDLG_FILTERSPEC filter{L"Zip file", L"*.zip;*.ZIP"};
    if (SUCCEEDED(hr)) hr = dialog->SetFileTypes(1, &filter);
  }
  if (SUCCEEDED(hr)) hr = dialog->SetOptions(options);
  if (SUCCEEDED(hr)) hr = dialog->Show(::GetActiveWindow());
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
  ComPtr<IShellItem> item;
  if (SUCCEEDED(hr)) hr = dialog->GetResult(&item.p);
  PWSTR name = nullptr;
  if (SUCCEEDED(hr)) hr = item->GetDisplayName(SIGDN_FILESYSPATH, &name);
  if (FAILED(hr)) return fail(com_error(hr));
  Path chosen{std::wstring(name)};
  ::CoTaskMemFree(name);
  return chosen;
}

[[nodiscard]] Result<std::optional<Path>> choose(Pick pick, std::string_view title) {
  // The dialog needs COM on this thread in a single-threaded apartment. When the thread
  // already has COM in another mode the dialog is still tried.
  const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  auto result = show(pick, title);
  if (SUCCEEDED(init)) ::CoUninitialize();
  return result;
}

}  // namespace

Result<std::optional<Path>> choose_folder(std::string_view title) {
  return choose(Pick::Folder, title);
}

Result<std::optional<Path>> choose_zip_file() { return choose(Pick::ZipFile, {}); }

}  // namespace zor::platform
