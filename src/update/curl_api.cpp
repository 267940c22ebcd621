#include "update/curl_api.hpp"

#include <fmt/format.h>

#include <type_traits>

#if defined(ZOR_CURL_LIBRARY)
#include "platform/shared_library.hpp"
#endif

namespace zor {
namespace {

[[nodiscard]] Result<CurlApi> open_curl() {
#if defined(ZOR_CURL_LIBRARY)
  auto library = platform::SharedLibrary::open(ZOR_CURL_LIBRARY);
  if (!library) return fail(fmt::format("libcurl could not be loaded: {}", library.error()));
  CurlApi api{};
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
  if (!missing.empty()) return fail(fmt::format("libcurl could not be loaded: {} lacks {}", ZOR_CURL_LIBRARY, missing));
  return api;
#else
  return CurlApi{&curl_global_init, &curl_easy_init,   &curl_easy_setopt,  &curl_easy_perform,
                 &curl_easy_getinfo, &curl_easy_cleanup, &curl_easy_strerror};
#endif
}

}  // namespace

Result<const CurlApi*> curl_api() {
  // libcurl's global set-up must not race with itself; both workers may make an agent.
  static const Result<CurlApi> api = [] {
    Result<CurlApi> opened = open_curl();
    if (opened) {
      if (const CURLcode rc = opened->global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
        return Result<CurlApi>(fail(fmt::format("libcurl could not be set up: {}", opened->easy_strerror(rc))));
    }
    return opened;
  }();
  if (!api) return fail(api.error());
  return &*api;
}

}  // namespace zor
