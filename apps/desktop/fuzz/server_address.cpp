// Server-address canonicalisation: a typed address either is refused or becomes a canonical one
// that canonicalises to itself, ends in no slash and that the proxy accepts as its target; and the
// link check of the bridge never accepts what the proxy's URL parser reads as another host.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app.h"
#include "http/curl_url.h"
#include "http/text.h"
#include "http/url.h"
#include "proxy/target.h"

namespace {

// The host as a browser reads it from an http(s) URL: after "//", up to the first of "/?#", past
// the last "@", without the port.
std::string browserHost(std::string_view text) {
  std::string_view rest = text.substr(text.find("//") + 2);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (rest.starts_with('[')) return std::string(rest.substr(0, rest.find(']') + 1));
  return std::string(rest.substr(0, rest.find(':')));
}

// IP addresses have several spellings ("127.1", "[::0]"); parsers write them back in one.
bool numeric(std::string_view host) {
  return host.starts_with('[') || host.find_first_not_of("0123456789.") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  if (auto url = tovra::normaliseServerURL(typed)) {
    if (url->ends_with('/')) std::abort();
    if (!url->starts_with("http://") && !url->starts_with("https://")) std::abort();
    auto again = tovra::normaliseServerURL(*url);
    if (!again || *again != *url) std::abort();
    if (!tovra::proxy::parseTarget(*url)) std::abort();
  }
  if (tovra::http::isWebURL(typed)) {
    // Where another parser reads the text at all, it reads the host a browser reads.
    if (auto parsed = tovra::http::CurlURL::parse(typed, CURLU_NON_SUPPORT_SCHEME)) {
      const std::string host = parsed->part(CURLUPART_HOST).value_or("");
      if (!tovra::http::equalFold(host, browserHost(typed)) && !numeric(host)) std::abort();
    }
  }
  return 0;
}
