#pragma once
// The libcurl functions the HTTP client calls. Where the build opens libcurl at run time (on
// Linux: it and the thirty libraries under it cost every start tens of milliseconds before the
// window shows, and only the update check after the window is up needs them), the first call
// opens it; elsewhere they are the linked functions.
#include <curl/curl.h>

#include <memory>

#include "platform/result.hpp"

namespace zor {

struct CurlApi {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_global_cleanup) global_cleanup;
};

// libcurl, globally set up, from any thread; or why it could not be had. It stays set up (and
// opened) while a handle is held: when the last goes, it is cleaned up and the libraries it
// loaded for HTTPS are let go, so an idle window does not keep them; the next call opens it again.
[[nodiscard]] Result<std::shared_ptr<const CurlApi>> curl_api();

}  // namespace zor
