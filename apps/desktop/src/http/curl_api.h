// libcurl, loaded on its first use. Only server mode and the check of a typed server address use
// it, and its own dependencies (TLS libraries, LDAP, Kerberos, RTMP) cost every start some 25 ms
// before the window can show anything when the program is linked against it.
#pragma once

#include <curl/curl.h>

#include <expected>
#include <string>

namespace tovra::http {

// The functions of libcurl the shell calls, by their names without "curl_".
// clang-format off
#define TOVRA_CURL_FUNCTIONS(X)                                               \
  X(global_init) X(free)                                                      \
  X(easy_init) X(easy_setopt) X(easy_cleanup) X(easy_strerror)                \
  X(multi_init) X(multi_add_handle) X(multi_remove_handle) X(multi_perform)   \
  X(multi_poll) X(multi_wakeup) X(multi_info_read) X(multi_cleanup)           \
  X(url) X(url_cleanup) X(url_get) X(url_set) X(url_strerror)
// clang-format on

struct CurlApi {
#define TOVRA_CURL_FIELD(name) decltype(&::curl_##name) name = nullptr;
  TOVRA_CURL_FUNCTIONS(TOVRA_CURL_FIELD)
#undef TOVRA_CURL_FIELD
};

// Loads libcurl and sets it up once (thread-safe); the reason when it cannot be loaded.
std::expected<const CurlApi*, std::string> loadCurl();

// The loaded library, for code that runs only after loadCurl succeeded.
const CurlApi& curl();

}  // namespace tovra::http
