#include "app.h"

#include <curl/curl.h>

#include "bridge.h"
#include "bundle/spa.h"
#include "proxy.h"
#include "router.h"
#include "setup.h"

namespace tovra {

namespace {

std::string trimTrailingSlashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

std::string_view trimSpace(std::string_view s) {
  constexpr std::string_view space = " \t\n\v\f\r";
  std::size_t first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  std::size_t last = s.find_last_not_of(space);
  return s.substr(first, last - first + 1);
}

}  // namespace

App::App(Config cfg, std::shared_ptr<const bundle::WebFS> web, HostOps host,
         std::shared_ptr<RunKey> runKey)
    : cfg_(std::make_shared<const Config>(std::move(cfg))),
      web_(std::move(web)),
      host_(std::move(host)),
      runKey_(std::move(runKey)) {
  handler_.store(std::make_shared<const http::Handler>(buildHandler()));
}

void App::ServeHTTP(http::ResponseWriter& w, const http::Request& r) const {
  // The router is held for the whole request: a swap meanwhile does not disturb it.
  std::shared_ptr<const http::Handler> router = handler_.load();
  (*router)(w, r);
}

http::Handler App::buildHandler() { return buildHandlerFor(config()); }

http::Handler App::buildHandlerFor(const Config& cfg) {
  auto router = std::make_shared<Router>();
  router->exact("/~desktop-open", openExternal(*this));
  router->exact("/~desktop-config", configFromSPA(*this));
  router->exact("/~desktop-autostart", autostart(*this));

  switch (contentMode(cfg)) {
    case ContentMode::Offline:
      router->fallback(bundle::spaHandler(web_));
      break;
    case ContentMode::Server:
      if (auto proxy = newProxy(trimTrailingSlashes(cfg.ServerURL))) {
        router->fallback(std::move(*proxy));
      } else {
        // Only TOVRA_URL or a hand-edited file can hold such an address (applyChoice never
        // stores one). The bridge still works, so the web client can choose anew; every other
        // path gets a plain 502 naming the problem.
        router->fallback([](http::ResponseWriter& w, const http::Request&) {
          http::error(w, kUnparsableServerURL, 502);
        });
      }
      break;
    case ContentMode::Setup:
      router->fallback(setupPage(*this));
      break;
  }
  return [router = std::shared_ptr<const Router>(std::move(router))](
             http::ResponseWriter& w, const http::Request& r) { router->serve(w, r); };
}

void App::startup(host::Context* ctx) {
  ctx_.store(ctx);
  if (!config().ServerURL.empty() && host_.setTitle) host_.setTitle(ctx, "Tovra");
}

std::expected<std::string, std::string> normaliseServerURL(std::string_view typed) {
  std::string text(trimSpace(typed));
  if (!text.starts_with("http://") && !text.starts_with("https://")) text = "https://" + text;

  // curl would read "https:///x" as host "x"; an empty authority is no host at all.
  const std::size_t authority = text.find("://") + 3;
  if (authority >= text.size() ||
      std::string_view("/?#").find(text[authority]) != std::string::npos) {
    return std::unexpected("invalid server URL");
  }

  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_URLENCODE) != CURLUE_OK) {
    return std::unexpected("invalid server URL");
  }
  char* host = nullptr;
  const bool hasHost =
      curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host != '\0';
  curl_free(host);
  char* canonical = nullptr;
  if (!hasHost || curl_url_get(url.get(), CURLUPART_URL, &canonical, 0) != CURLUE_OK) {
    return std::unexpected("invalid server URL");
  }
  std::string out(canonical);
  curl_free(canonical);
  return trimTrailingSlashes(std::move(out));
}

std::expected<void, std::string> App::applyChoice(std::string_view serverURL, bool offline) {
  Config next;
  if (offline) {
    if (!offlineAvailable()) return std::unexpected("offline bundle not included in this build");
    next.Offline = true;
  } else {
    auto url = normaliseServerURL(serverURL);
    if (!url) return std::unexpected(url.error());
    next.ServerURL = std::move(*url);
  }

  std::lock_guard lock(choosing_);
  // The choice counts only once it is saved: when saving fails, the record and the router in
  // use stay as they were, so what the shell reports is what it serves.
  if (auto saved = save(next); !saved) {
    return std::unexpected("could not save config: " + saved.error());
  }
  cfg_.store(std::make_shared<const Config>(next));
  handler_.store(std::make_shared<const http::Handler>(buildHandlerFor(next)));
  return {};
}

Config App::config() const { return *cfg_.load(); }

host::Context* App::context() const { return ctx_.load(); }

bool App::offlineAvailable() const { return bundle::offlineAvailable(web_.get()); }

}  // namespace tovra
