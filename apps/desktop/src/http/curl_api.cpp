/*
 * Loads libcurl at run time and fills a CurlApi table with each function named in
 * TOVRA_CURL_FUNCTIONS. loadCurl keeps the outcome, success or error, in a function-local static,
 * so dlopen and global_init run once and a failure is returned the same way on every later call;
 * curl() is the checked accessor for callers that already saw success.
 */
#include "http/curl_api.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace tovra::http {

std::expected<const CurlApi*, std::string> loadCurl() {
  static const std::expected<CurlApi, std::string> loaded =
      []() -> std::expected<CurlApi, std::string> {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::unexpected(std::string("cannot load libcurl: ") + dlerror());
    CurlApi api;
    std::string missing;
// Only the first missing name is kept for the message, though every field is still resolved.
#define TOVRA_CURL_RESOLVE(name)                                                  \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, "curl_" #name)); \
  if (!api.name && missing.empty()) missing = "curl_" #name;
    TOVRA_CURL_FUNCTIONS(TOVRA_CURL_RESOLVE)
#undef TOVRA_CURL_RESOLVE
    if (!missing.empty()) return std::unexpected("libcurl is too old: it has no " + missing);
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      return std::unexpected(std::string("libcurl could not be set up"));
    }
    return api;
  }();
  if (!loaded) return std::unexpected(loaded.error());
  return &*loaded;
}

const CurlApi& curl() {
  auto api = loadCurl();
  if (!api) {
    // Only reached by a caller that skipped loadCurl's answer: a fault in the shell itself.
    std::fprintf(stderr, "tovra: %s\n", api.error().c_str());
    std::abort();
  }
  return **api;
}

}  // namespace tovra::http
