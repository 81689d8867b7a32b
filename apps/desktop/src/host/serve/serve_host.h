// tovra-serve's stand-in for the window: the request handler behind a loopback listener.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "host/window_host.h"

namespace tovra::host::serve {

// Listens on 127.0.0.1:port, calls the start-up hook with this host's context, reports the
// bound port through onListening, and serves until SIGINT or SIGTERM arrives. The caller blocks
// both signals in every thread beforehand (before starting any thread).
std::expected<void, std::string> run(std::uint16_t port, const Options& options,
                                     const std::function<void(std::uint16_t)>& onListening);

}  // namespace tovra::host::serve
