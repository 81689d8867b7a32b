#include "bridge.h"

#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "app.h"
#include "http/json.h"
#include "http/text.h"
#include "http/url.h"

namespace tovra {

namespace {

void refuse(http::ResponseWriter& w) { http::error(w, kBridgeRefused, 403); }

}  // namespace

bool isBridgeCall(const http::Request& r) {
  return r.method == "POST" && r.headers.get(kBridgeHeader) == "1";
}

http::Handler openExternal(App& app) {
  return [&app](http::ResponseWriter& w, const http::Request& r) {
    if (!isBridgeCall(r)) {
      refuse(w);
      return;
    }
    std::string u = http::parseQuery(r.url.rawQuery).values.get("u");
    // A path on this origin means the same path on the configured server.
    if (u.starts_with('/') && !u.starts_with("//")) {
      std::string server = app.config().ServerURL;
      if (server.empty()) {
        http::error(w, "no server configured", 400);
        return;
      }
      u = std::string(http::trimTrailingSlashes(server)) + u;
    }
    if (!http::isWebURL(u)) {
      http::error(w, "bad url", 400);
      return;
    }
    // Before start-up there is no window to open from. The launch runs apart from the request so
    // that a slow browser start never holds up the web view; its outcome is not reported.
    if (host::Context* ctx = app.context(); ctx && app.hostOps().openURL) {
      std::thread([open = app.hostOps().openURL, ctx, u] { open(ctx, u); }).detach();
    }
    w.writeHeader(204);
  };
}

http::Handler configFromSPA(App& app) {
  return [&app](http::ResponseWriter& w, const http::Request& r) {
    // The choice may come in a form body as well as in the query; the body's values come first.
    http::Values values;
    if (r.method == "POST") {
      auto form = http::readForm(r);
      if (!form) {
        http::error(w, form.error(), 400);
        return;
      }
      values = std::move(*form);
    }
    const http::Values query = http::parseQuery(r.url.rawQuery).values;
    for (const auto& [name, value] : query.entries()) values.add(name, value);
    std::string serverURL = values.get("server_url");
    std::string offline = values.get("offline");
    if (serverURL.empty() && offline.empty()) {
      Config cfg = app.config();
      http::writeJSON(w, {{"offline", cfg.Offline}, {"server_url", cfg.ServerURL}});
      return;
    }
    if (!isBridgeCall(r)) {
      refuse(w);
      return;
    }
    if (auto chosen = app.applyChoice(serverURL, offline == "1"); !chosen) {
      http::error(w, chosen.error(), 400);
      return;
    }
    w.writeHeader(204);
  };
}

http::Handler autostart(App& app) {
  return [&app](http::ResponseWriter& w, const http::Request& r) {
    RunKey& key = app.runKey();
    if (r.method == "POST") {
      if (!isBridgeCall(r)) {
        refuse(w);
        return;
      }
      // The switch comes from the query string; a body is not read.
      bool on = http::parseQuery(r.url.rawQuery).values.get("enabled") == "1";
      if (auto set = key.setAutostart(on); !set) {
        http::error(w, set.error(), 500);
        return;
      }
    }
    auto enabled = key.autostartEnabled();
    if (!enabled) {
      http::error(w, enabled.error(), 500);
      return;
    }
    http::writeJSON(w, {{"enabled", *enabled}, {"supported", true}});
  };
}

}  // namespace tovra
