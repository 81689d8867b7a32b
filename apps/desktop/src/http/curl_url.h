// The one wrapper of libcurl's URL parser (curl_url) in the shell; libcurl loads with its first
// use (http/curl_api.h).
#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovra::http {

class CurlURL {
 public:
  // Parses an absolute URL with curl_url_set's flags (CURLU_*); nothing when it does not parse.
  // error, when given, receives curl's text for the failure.
  static std::optional<CurlURL> parse(std::string_view text, unsigned flags,
                                      std::string* error = nullptr);

  // One part as curl stores it (escaped, scheme in lower case); nothing when the URL has none.
  std::optional<std::string> part(CURLUPart which) const;

 private:
  struct Cleanup {
    void operator()(CURLU* handle) const;
  };
  explicit CurlURL(CURLU* handle) : handle_(handle) {}
  std::unique_ptr<CURLU, Cleanup> handle_;
};

}  // namespace tovra::http
