// Splitting the URIs of scheme requests into the parts handlers read.
#include <expected>
#include <string>
#include <string_view>

#include "host/gtk/gtk_host.h"
#include "http/text.h"
#include "http/url.h"

namespace tovra::host::gtk {

// Splits a scheme URI into host and parsed target: the prefix matches case-insensitively, the
// fragment is dropped, the host runs to the first '/' or '?', and http::parseTarget's error passes
// through.
std::expected<SchemeURI, std::string> splitSchemeURI(std::string_view uri) {
  const std::string prefix = std::string(kScheme) + "://";
  if (!http::startsWithFold(uri, prefix))
    return std::unexpected("not a " + std::string(kScheme) + " URI");

  std::string_view rest = uri.substr(prefix.size());
  rest = rest.substr(0, rest.find('#'));
  const std::size_t authorityEnd = rest.find_first_of("/?");
  SchemeURI out;
  out.host = std::string(rest.substr(0, authorityEnd));
  std::string target =
      authorityEnd == std::string_view::npos ? "/" : std::string(rest.substr(authorityEnd));
  if (target.front() == '?') target.insert(target.begin(), '/');

  auto url = http::parseTarget(target);
  if (!url) return std::unexpected(url.error());
  out.url = std::move(*url);
  return out;
}

}  // namespace tovra::host::gtk
