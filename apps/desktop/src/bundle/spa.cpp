#include "bundle/spa.h"

#include "bundle/fileserver.h"
#include "http/url.h"

namespace tovra::bundle {

namespace {
constexpr std::string_view kRoot = "web/dist";
}

http::Handler spaHandler(std::shared_ptr<const WebFS> fs) {
  if (!fs || !fs->isDir(kRoot)) {
    return [](http::ResponseWriter& w, const http::Request&) {
      http::error(w, "web bundle missing from this build", 500);
    };
  }
  return [fs = std::move(fs)](http::ResponseWriter& w, const http::Request& r) {
    // The web client answers its own API in local mode; such a request never leaves the device.
    if (r.url.path.starts_with("/api/")) {
      http::error(w, "404 page not found", 404);
      return;
    }
    std::string_view path = r.url.path;
    if (path.starts_with('/')) path.remove_prefix(1);
    const std::string name = http::cleanName(path);
    // Names are looked up literally: one that climbs above the root ("../x") matches nothing.
    const std::string full = std::string(kRoot) + "/" + name;
    if (name != "." && (fs->file(full) || fs->isDir(full))) {
      serveFiles(*fs, kRoot, w, r);
      return;
    }
    // Every other path is a route of the web client: serve its entry page.
    http::Request index = r;
    index.url = {.path = "/", .rawPath = "/", .rawQuery = r.url.rawQuery};
    serveFiles(*fs, kRoot, w, index);
  };
}

}  // namespace tovra::bundle
