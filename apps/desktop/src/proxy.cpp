#include "proxy.h"

namespace tovra {

// Placeholder until the proxy lands.
std::expected<http::Handler, std::string> newProxy(const std::string&) {
  return
      [](http::ResponseWriter& w, const http::Request&) { http::error(w, "not built yet", 501); };
}

}  // namespace tovra
