#include "proxy.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "proxy/client.h"
#include "proxy/target.h"

namespace tovra {

std::expected<http::Handler, std::string> newProxy(const std::string& target) {
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  auto parsed = proxy::parseTarget(target);
  if (!parsed) return std::unexpected(parsed.error());
  auto settings = proxy::proxySettingsFromEnv(*parsed);
  auto client = std::make_shared<proxy::Client>(std::move(*parsed), std::move(settings));
  return [client](http::ResponseWriter& w, const http::Request& r) { client->forward(w, r); };
}

}  // namespace tovra
