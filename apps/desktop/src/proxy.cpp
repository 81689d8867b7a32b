/*
 * Builds the server-mode proxy handler. libcurl must load and the target must parse; proxy
 * settings then come from the environment, and one shared Client serves every request through the
 * returned handler.
 */
#include "proxy.h"

#include <memory>

#include "http/curl_api.h"
#include "proxy/client.h"
#include "proxy/target.h"

namespace tovra {

std::expected<http::Handler, std::string> newProxy(const std::string& target) {
  if (auto curl = http::loadCurl(); !curl) return std::unexpected(curl.error());

  auto parsed = proxy::parseTarget(target);
  if (!parsed) return std::unexpected(parsed.error());
  auto settings = proxy::proxySettingsFromEnv(*parsed);
  auto client = std::make_shared<proxy::Client>(std::move(*parsed), std::move(settings));
  // The lambda holds the shared_ptr, so the Client lives as long as any copy of the handler.
  return [client](http::ResponseWriter& w, const http::Request& r) { client->forward(w, r); };
}

}  // namespace tovra
