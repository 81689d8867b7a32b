#include "bridge.h"

namespace tovra {

namespace {
void notBuilt(http::ResponseWriter& w, const http::Request&) {
  http::error(w, "not built yet", 501);
}
}  // namespace

// Placeholders until the bridge lands.
http::Handler openExternal(App&) { return notBuilt; }
http::Handler configFromSPA(App&) { return notBuilt; }
http::Handler autostart(App&) { return notBuilt; }

}  // namespace tovra
