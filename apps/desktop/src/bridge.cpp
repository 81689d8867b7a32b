#include "bridge.h"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "app.h"
#include "http/json.h"
#include "http/url.h"

namespace tovra {

namespace {

std::string_view trimTrailingSlashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

// True when text parses as an absolute http or https URL with a host. The scheme is compared
// after the parser lowered it, so "HTTPS://x" passes. The text must name its authority after
// "//": libcurl would also read "http:/x" and "http:///x" as host x, but they name none.
bool isWebURL(const std::string& text) {
  auto colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string_view rest = std::string_view(text).substr(colon + 1);
  if (!rest.starts_with("//") || rest.size() < 3) return false;
  if (rest[2] == '/' || rest[2] == '?' || rest[2] == '#') return false;

  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url) return false;
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK) {
    return false;
  }
  char* scheme = nullptr;
  char* host = nullptr;
  bool ok = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
  if (ok) {
    std::string_view s(scheme);
    ok = (s == "http" || s == "https") && *host != '\0';
  }
  curl_free(scheme);
  curl_free(host);
  return ok;
}

void noContent(http::ResponseWriter& w) { w.writeHeader(204); }

}  // namespace

http::Handler openExternal(App& app) {
  return [&app](http::ResponseWriter& w, const http::Request& r) {
    std::string u = http::parseQuery(r.url.rawQuery).values.get("u");
    // A path on this origin means the same path on the configured server.
    if (u.starts_with('/') && !u.starts_with("//")) {
      std::string server = app.config().ServerURL;
      if (server.empty()) {
        http::error(w, "no server configured", 400);
        return;
      }
      u = std::string(trimTrailingSlashes(server)) + u;
    }
    if (!isWebURL(u)) {
      http::error(w, "bad url", 400);
      return;
    }
    // Before start-up there is no window to open from. The launch runs apart from the request so
    // that a slow browser start never holds up the web view; its outcome is not reported.
    if (host::Context* ctx = app.context(); ctx && app.hostOps().openURL) {
      std::thread([open = app.hostOps().openURL, ctx, u] { open(ctx, u); }).detach();
    }
    noContent(w);
  };
}

http::Handler configFromSPA(App& app) {
  return [&app](http::ResponseWriter& w, const http::Request& r) {
    http::Values query = http::parseQuery(r.url.rawQuery).values;
    std::string serverURL = query.get("server_url");
    std::string offline = query.get("offline");
    if (serverURL.empty() && offline.empty()) {
      Config cfg = app.config();
      http::writeJSON(w, {{"offline", cfg.Offline}, {"server_url", cfg.ServerURL}});
      return;
    }
    if (auto chosen = app.applyChoice(serverURL, offline == "1"); !chosen) {
      http::error(w, chosen.error(), 400);
      return;
    }
    noContent(w);
  };
}

http::Handler autostart(App& app) {
  return [&app](http::ResponseWriter& w, const http::Request& r) {
    RunKey& key = app.runKey();
    if (r.method == "POST") {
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
