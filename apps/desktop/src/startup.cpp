/*
 * Builds the shared App from the loaded configuration and hands the host options derived from it
 * to the caller's run function, turning the run's result into an exit status.
 */
#include "startup.h"

#include <cstdlib>

#include "autostart/autostart.h"
#include "config.h"
#include "log.h"

namespace tovra {

void prepareEnvironment() {
  if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER") == nullptr) {
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  }
}

host::Options windowOptions(const std::shared_ptr<App>& app) {
  host::Options o;
  o.title = "Tovra";
  o.appId = "app.tovra.Tovra";
  o.wmClass = "Tovra";
  // A bundle without favicon.svg, or no bundle at all, leaves iconSVG unset.
  if (app->web()) {
    if (auto icon = app->web()->file("web/dist/favicon.svg")) o.iconSVG = std::string(*icon);
  }
  o.width = 1280;
  o.height = 800;
  o.background = {10, 10, 11, 255};
  // Both hold the App: a request still running when the host returns keeps it alive.
  o.handler = [app](http::ResponseWriter& w, const http::Request& r) { app->ServeHTTP(w, r); };
  o.onStartup = [app](host::Context* ctx) { app->startup(ctx); };
  return o;
}

int startShell(std::shared_ptr<const bundle::WebFS> web, HostOps ops, const RunHost& run) {
  prepareEnvironment();
  // The run key comes from the platform here; tests build App with their own.
  auto app = std::make_shared<App>(loadConfig(), std::move(web), std::move(ops), platformRunKey());
  if (auto ran = run(windowOptions(app)); !ran) {
    logLine(ran.error());
    return 1;
  }
  return 0;
}

}  // namespace tovra
