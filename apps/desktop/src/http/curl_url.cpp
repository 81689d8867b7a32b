/*
 * Wraps libcurl's URL handle so parsing and part lookup go through the loaded curl table. parse
 * rejects embedded NULs, loads the API, allocates a handle and owns it at once, then hands a
 * NUL-terminated copy of the text to url_set. part copies one piece out and frees curl's buffer.
 */
#include "http/curl_url.h"

#include "http/curl_api.h"

namespace tovra::http {

std::optional<CurlURL> CurlURL::parse(std::string_view text, unsigned flags, std::string* error) {
  // curl reads a C string: a NUL would end the text early and let the rest pass unseen.
  if (text.find('\0') != std::string_view::npos) {
    if (error) *error = "malformed input to a URL function";
    return std::nullopt;
  }
  auto api = loadCurl();
  if (!api) {
    if (error) *error = api.error();
    return std::nullopt;
  }
  CURLU* handle = (*api)->url();
  if (!handle) {
    if (error) *error = "out of memory";
    return std::nullopt;
  }
  // Owning the handle before url_set means every early return below releases it through Cleanup.
  CurlURL url(handle);
  const std::string copy(text);
  if (CURLUcode rc = (*api)->url_set(handle, CURLUPART_URL, copy.c_str(), flags); rc != CURLUE_OK) {
    if (error) *error = (*api)->url_strerror(rc);
    return std::nullopt;
  }
  return url;
}

std::optional<std::string> CurlURL::part(CURLUPart which) const {
  char* value = nullptr;
  if (curl().url_get(handle_.get(), which, &value, 0) != CURLUE_OK || value == nullptr) {
    return std::nullopt;
  }
  // Copied before curl().free, so the result outlives curl's buffer.
  std::string out(value);
  curl().free(value);
  return out;
}

void CurlURL::Cleanup::operator()(CURLU* handle) const { curl().url_cleanup(handle); }

}  // namespace tovra::http
