#include "host/serve/serve_host.h"

#include <csignal>

#include "host/serve/listener.h"

namespace tovra::host {
// There is no window: the context only marks that the start-up hook has run.
struct Context {};
}  // namespace tovra::host

namespace tovra::host::serve {

std::expected<void, std::string> run(std::uint16_t port, const Options& options,
                                     const std::function<void(std::uint16_t)>& onListening) {
  auto listener = Listener::start(port, options.handler);
  if (!listener) return std::unexpected(listener.error());
  static Context context;
  if (options.onStartup) options.onStartup(&context);
  if (onListening) onListening((*listener)->port());

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  (*listener)->stop();
  return {};
}

}  // namespace tovra::host::serve
