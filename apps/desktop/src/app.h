// The application object: the configuration in use, the window-host context and the current
// router. Every request of the web view enters through ServeHTTP.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "autostart/autostart.h"
#include "bundle/webfs.h"
#include "config.h"
#include "host/window_host.h"
#include "http/http.h"
#include "shared_slot.h"

namespace tovra {

// What the core asks of the window host; a seam so that the core runs without a display.
struct HostOps {
  std::function<void(host::Context*, const std::string& title)> setTitle;
  std::function<void(host::Context*, const std::string& url)> openURL;
};

// Text of every non-bridge answer when the configured server URL cannot be parsed.
inline constexpr std::string_view kUnparsableServerURL =
    "invalid server URL: the configured server address cannot be parsed";

class App {
 public:
  // web may be null: a build without the offline bundle. The first router is built here, so the
  // handler slot is filled before any request can arrive.
  App(Config cfg, std::shared_ptr<const bundle::WebFS> web, HostOps host,
      std::shared_ptr<RunKey> runKey);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The request entry: hands the request to the current router.
  void ServeHTTP(http::ResponseWriter& w, const http::Request& r) const;
  // Builds a router for the configuration as it is now.
  http::Handler buildHandler();
  // Start-up hook of the window host.
  void startup(host::Context* ctx);
  // Normalises, validates and saves a choice, then swaps the router. The error text is shown as is.
  std::expected<void, std::string> applyChoice(std::string_view serverURL, bool offline);

  Config config() const;           // snapshot of the record in use
  host::Context* context() const;  // null until startup
  bool offlineAvailable() const;
  const std::shared_ptr<const bundle::WebFS>& web() const { return web_; }
  const HostOps& hostOps() const { return host_; }
  RunKey& runKey() const { return *runKey_; }

 private:
  http::Handler buildHandlerFor(const Config& cfg);

  SharedSlot<const Config> cfg_;  // replaced whole, never changed in place
  std::atomic<host::Context*> ctx_{nullptr};
  SharedSlot<const http::Handler> handler_;  // the current router
  std::shared_ptr<const bundle::WebFS> web_;
  HostOps host_;
  std::shared_ptr<RunKey> runKey_;
  std::mutex choosing_;  // one choice at a time, so the saved file and the router agree
};

// The canonical form applyChoice stores for a typed server address, or the error to show.
std::expected<std::string, std::string> normaliseServerURL(std::string_view typed);

}  // namespace tovra
