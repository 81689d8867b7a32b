/*
 * Routes each request: unless the method is CONNECT, a sent path that differs from its cleanPath
 * form is redirected 301 with the query kept; otherwise the decoded path's exact handler runs,
 * then the fallback, then a 404.
 */
#include "router.h"

#include "http/url.h"

namespace tovra {

void Router::exact(std::string path, http::Handler handler) {
  // Registering the same path again replaces the earlier handler.
  exact_[std::move(path)] = std::move(handler);
}

void Router::fallback(http::Handler handler) { fallback_ = std::move(handler); }

void Router::serve(http::ResponseWriter& w, const http::Request& r) const {
  const std::string& sent = r.url.rawPath.empty() ? r.url.path : r.url.rawPath;
  if (r.method != "CONNECT") {
    std::string clean = http::cleanPath(sent);
    if (clean != sent) {
      if (!r.url.rawQuery.empty()) clean += "?" + r.url.rawQuery;
      http::redirect(w, r, clean, 301);
      return;
    }
  }
  if (auto it = exact_.find(r.url.path); it != exact_.end()) {
    it->second(w, r);
    return;
  }
  if (fallback_) {
    fallback_(w, r);
    return;
  }
  http::error(w, "404 page not found", 404);
}

}  // namespace tovra
