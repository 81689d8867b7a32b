// The start sequence shared by tovra (the window) and tovra-serve (the loopback listener).
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "app.h"
#include "bundle/webfs.h"
#include "host/window_host.h"

namespace tovra {

using RunHost = std::function<std::expected<void, std::string>(const host::Options&)>;

// Sets WEBKIT_DISABLE_DMABUF_RENDERER to "1" unless it is present (even empty).
void prepareEnvironment();

// The window options: title "Tovra", 1280 x 800, background #0a0a0b, the App as request handler
// and its startup as the start-up hook. The handler shares ownership of the App, so that request
// tasks the host leaves running at shutdown never meet a destroyed App.
host::Options windowOptions(const std::shared_ptr<App>& app);

// Prepares the environment, loads the configuration, creates the App with its first router and
// runs the host with the window options. Returns the exit status: 0 when the host returned
// normally, 1 after logging its error.
int startShell(std::shared_ptr<const bundle::WebFS> web, HostOps ops, const RunHost& run);

}  // namespace tovra
