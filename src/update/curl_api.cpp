#include "update/curl_api.hpp"

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <type_traits>

#if defined(ZOR_CURL_LIBRARY)
#include "platform/shared_library.hpp"
#endif

namespace zor {
namespace {

// libcurl's global set-up and clean-up must not race with themselves; both workers may make an
// agent, and the last handle may go on either.
std::mutex& set_up_lock() {
  static std::mutex mutex;
  return mutex;
}

// The functions with what they live in; set up for as long as it exists. libcurl and the loader
// count their set-ups and openings, so one that goes while the next is being made is harmless.
struct OpenedCurl : CurlApi {
#if defined(ZOR_CURL_LIBRARY)
  std::optional<platform::SharedLibrary> library;
  // libssh2, which libcurl set up for protocols the client never allows, held set up without its
  // crypto library's optional engines (OpenSSL sets itself up when used): that set-up alone would
  // keep about 1.5 MiB of libcrypto, which never unloads, resident for the rest of the run.
  std::optional<platform::SharedLibrary> ssh;
  void (*ssh_exit)() = nullptr;
#endif
  bool set_up = false;
  OpenedCurl() = default;
  OpenedCurl(const OpenedCurl&) = delete;
  OpenedCurl& operator=(const OpenedCurl&) = delete;
  ~OpenedCurl() {
    if (!set_up) return;
    std::lock_guard lock(set_up_lock());
    global_cleanup();
#if defined(ZOR_CURL_LIBRARY)
    if (ssh_exit != nullptr) ssh_exit();
#endif
  }
};

#if defined(ZOR_CURL_LIBRARY)
// Before libcurl's own set-up, which counts on top of this one. A libcurl without libssh2 has
// nothing to hold.
void hold_ssh_without_crypto(OpenedCurl& api) {
  constexpr int init_no_crypto = 0x0001;  // LIBSSH2_INIT_NO_CRYPTO
  auto ssh = platform::SharedLibrary::open_loaded("libssh2.so.1");
  if (!ssh) return;
  const auto init = reinterpret_cast<int (*)(int)>(ssh->symbol("libssh2_init"));
  const auto exit = reinterpret_cast<void (*)()>(ssh->symbol("libssh2_exit"));
  if (init == nullptr || exit == nullptr || init(init_no_crypto) != 0) return;
  api.ssh = std::move(*ssh);
  api.ssh_exit = exit;
}
#endif

[[nodiscard]] Status open_curl(OpenedCurl& api) {
#if defined(ZOR_CURL_LIBRARY)
  auto library = platform::SharedLibrary::open(ZOR_CURL_LIBRARY);
  if (!library) return fail(fmt::format("libcurl could not be loaded: {}", library.error()));
  std::string missing;
  const auto find = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library->symbol(name));
    if (slot == nullptr) missing = name;
  };
  find(api.global_init, "curl_global_init");
  find(api.easy_init, "curl_easy_init");
  find(api.easy_setopt, "curl_easy_setopt");
  find(api.easy_perform, "curl_easy_perform");
  find(api.easy_getinfo, "curl_easy_getinfo");
  find(api.easy_cleanup, "curl_easy_cleanup");
  find(api.easy_strerror, "curl_easy_strerror");
  find(api.global_cleanup, "curl_global_cleanup");
  if (!missing.empty()) return fail(fmt::format("libcurl could not be loaded: {} lacks {}", ZOR_CURL_LIBRARY, missing));
  api.library = std::move(*library);
#else
  static_cast<CurlApi&>(api) = CurlApi{&curl_global_init,  &curl_easy_init,    &curl_easy_setopt,
                                       &curl_easy_perform, &curl_easy_getinfo, &curl_easy_cleanup,
                                       &curl_easy_strerror, &curl_global_cleanup};
#endif
  return {};
}

}  // namespace

Result<std::shared_ptr<const CurlApi>> curl_api() {
  static std::weak_ptr<OpenedCurl> current;
  std::lock_guard lock(set_up_lock());
  if (auto held = current.lock()) return std::shared_ptr<const CurlApi>(std::move(held));
  auto opened = std::make_shared<OpenedCurl>();
  if (auto r = open_curl(*opened); !r) return fail(r.error());
#if defined(ZOR_CURL_LIBRARY)
  hold_ssh_without_crypto(*opened);
#endif
  if (const CURLcode rc = opened->global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
    return fail(fmt::format("libcurl could not be set up: {}", opened->easy_strerror(rc)));
  opened->set_up = true;
  current = opened;
  return std::shared_ptr<const CurlApi>(std::move(opened));
}

}  // namespace zor
