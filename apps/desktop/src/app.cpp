#include "app.h"

#include "bridge.h"
#include "bundle/spa.h"
#include "http/curl_url.h"
#include "http/text.h"
#include "log.h"
#include "proxy.h"
#include "router.h"
#include "setup.h"

namespace tovra {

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
      if (auto proxy = newProxy(std::string(http::trimTrailingSlashes(cfg.ServerURL)))) {
        router->fallback(std::move(*proxy));
      } else {
        // Only TOVRA_URL or a hand-edited file can hold such an address (applyChoice never
        // stores one). The bridge still works, so the web client can choose anew; every other
        // path gets a plain 502 naming the problem, and the log says why, as for a failed
        // exchange.
        router->fallback([why = proxy.error()](http::ResponseWriter& w, const http::Request&) {
          logLine("http: proxy error: " + why);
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
  std::string text(http::trimSpace(typed));
  // A scheme is recognised in any case and written in lower case; without one, https is meant.
  if (http::startsWithFold(text, "http://")) {
    text.replace(0, 4, "http");
  } else if (http::startsWithFold(text, "https://")) {
    text.replace(0, 5, "https");
  } else {
    text.insert(0, "https://");
  }
  const auto invalid = std::unexpected<std::string>("invalid server URL");

  // curl would read "https:///x" as host "x"; an empty authority is no host at all.
  const std::size_t authority = text.find("://") + 3;
  const std::size_t authorityEnd = text.find_first_of("/?#", authority);
  if (authorityEnd == authority || authority == text.size()) return invalid;

  // Dot segments and the path are kept as written: the address names what the user typed.
  auto url = http::CurlURL::parse(text, CURLU_URLENCODE | CURLU_PATH_AS_IS);
  if (!url) return invalid;
  auto host = url->part(CURLUPART_HOST);
  // A white space pasted inside the host (U+00A0...) would make every request fail; a percent
  // escape in a name is decoded anew on every reading, so it names no one host.
  if (!host || host->empty() || http::containsSpace(*host)) return invalid;
  std::string_view written = std::string_view(text).substr(authority, authorityEnd - authority);
  written.remove_prefix(std::min(written.size(), written.rfind('@') + 1));
  if (!written.starts_with('[') && written.find('%') != std::string_view::npos) return invalid;

  // Written back from its parts: curl's own writing would put a "/" before a query or fragment
  // typed straight after the host.
  std::string out = url->part(CURLUPART_SCHEME).value_or("https") + "://";
  if (auto user = url->part(CURLUPART_USER)) {
    out += *user;
    if (auto password = url->part(CURLUPART_PASSWORD)) out += ":" + *password;
    out += '@';
  }
  out += *host;
  if (auto port = url->part(CURLUPART_PORT)) out += ":" + *port;
  if (authorityEnd != std::string::npos && text[authorityEnd] == '/') {
    out += url->part(CURLUPART_PATH).value_or("");
  }
  if (auto query = url->part(CURLUPART_QUERY)) out += "?" + *query;
  if (auto fragment = url->part(CURLUPART_FRAGMENT)) out += "#" + *fragment;
  // Every trailing slash goes, and with it white space or a query or fragment mark that it
  // leaves at the end, so that the stored form canonicalises to itself.
  std::string_view canonical = out;
  for (std::size_t before = 0; before != canonical.size();) {
    before = canonical.size();
    canonical = http::trimSpace(http::trimTrailingSlashes(canonical));
    while (canonical.ends_with('?') || canonical.ends_with('#')) canonical.remove_suffix(1);
  }
  return std::string(canonical);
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
