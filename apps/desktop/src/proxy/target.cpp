#include "proxy/target.h"

#include "http/curl_url.h"
#include "http/text.h"
#include "proxy/rules.h"

namespace tovra::proxy {

std::expected<Target, std::string> parseTarget(std::string_view address) {
  // The address itself is left out of the messages: it may carry credentials.
  if (address.find("://") == std::string_view::npos)
    return std::unexpected("invalid server URL: no scheme (expected http:// or https://)");
  std::string error;
  auto u = http::CurlURL::parse(address, CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS, &error);
  if (!u) return std::unexpected("invalid server URL: " + error);
  Target t;
  t.scheme = http::toLower(u->part(CURLUPART_SCHEME).value_or(""));
  if (t.scheme != "http" && t.scheme != "https")
    return std::unexpected("invalid server URL: unsupported protocol scheme \"" + t.scheme + "\"");
  auto host = u->part(CURLUPART_HOST);
  if (!host || host->empty()) return std::unexpected("invalid server URL: no host");
  t.authority = *host;
  if (auto port = u->part(CURLUPART_PORT)) t.authority += ":" + *port;
  auto path = u->part(CURLUPART_PATH).value_or("");
  // The parser reports "/" for an address without a path; trailing slashes were removed, so "/"
  // can only mean that.
  if (path != "/") t.rawPath = escapedPath(path, path);
  t.rawQuery = u->part(CURLUPART_QUERY).value_or("");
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
