#include "setup.h"

namespace tovra {

// Placeholders until setup mode lands.
http::Handler setupPage(App&) {
  return
      [](http::ResponseWriter& w, const http::Request&) { http::error(w, "not built yet", 501); };
}

void serveChoiceBridge(http::ResponseWriter& w, bool) { http::error(w, "not built yet", 501); }

}  // namespace tovra
