#include "proxy/target.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "proxy/rules.h"

namespace tovra::proxy {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::optional<std::string> urlPart(CURLU* u, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(u, part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

std::expected<Target, std::string> parseTarget(std::string_view address) {
  // The address itself is left out of the messages: it may carry credentials.
  if (address.find("://") == std::string_view::npos)
    return std::unexpected("invalid server URL: no scheme (expected http:// or https://)");
  UrlHandle u(curl_url(), &curl_url_cleanup);
  if (!u) return std::unexpected("invalid server URL: out of memory");
  std::string text(address);
  auto rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(),
                         CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
  if (rc != CURLUE_OK)
    return std::unexpected(std::string("invalid server URL: ") + curl_url_strerror(rc));
  Target t;
  t.scheme = urlPart(u.get(), CURLUPART_SCHEME).value_or("");
  std::ranges::transform(t.scheme, t.scheme.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (t.scheme != "http" && t.scheme != "https")
    return std::unexpected("invalid server URL: unsupported protocol scheme \"" + t.scheme + "\"");
  auto host = urlPart(u.get(), CURLUPART_HOST);
  if (!host || host->empty()) return std::unexpected("invalid server URL: no host");
  t.authority = *host;
  if (auto port = urlPart(u.get(), CURLUPART_PORT)) t.authority += ":" + *port;
  auto path = urlPart(u.get(), CURLUPART_PATH).value_or("");
  // The parser reports "/" for an address without a path; trailing slashes were removed, so "/"
  // can only mean that.
  if (path != "/") t.rawPath = escapedPath(path, path);
  t.rawQuery = urlPart(u.get(), CURLUPART_QUERY).value_or("");
  return t;
}

std::string outgoingURL(const Target& target, const http::Url& url) {
  std::string path = singleJoiningSlash(target.rawPath, escapedPath(url.path, url.rawPath));
  std::string query = cleanQuery(url.rawQuery);
  if (!target.rawQuery.empty())
    query = query.empty() ? target.rawQuery : target.rawQuery + "&" + query;
  std::string out = target.scheme + "://" + target.authority + wireSafe(path);
  if (!query.empty()) {
    out += '?';
    out += wireSafe(query);
  }
  return out;
}

}  // namespace tovra::proxy
