// tovra-serve: the shell's application behind a loopback HTTP listener instead of a window, so
// that tests and developers can drive it with curl, a browser or Playwright.
//   tovra-serve [--listen 127.0.0.1:PORT]     (default 127.0.0.1:8765; port 0 picks a free one)
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "bundle/webfs.h"
#include "host/serve/listener.h"
#include "host/serve/serve_host.h"
#include "log.h"
#include "startup.h"

int main(int argc, char** argv) {
  std::string address = "127.0.0.1:8765";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--listen" && i + 1 < argc) {
      address = argv[++i];
    } else if (arg.starts_with("--listen=")) {
      address = arg.substr(9);
    } else {
      std::fprintf(stderr, "usage: tovra-serve [--listen 127.0.0.1:PORT]\n");
      return 2;
    }
  }
  auto port = tovra::host::serve::parseListenAddress(address);
  if (!port) {
    tovra::logLine(port.error());
    return 1;
  }

  // Block the stop signals before any thread exists, so that only sigwait receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  tovra::HostOps ops;
  ops.setTitle = [](tovra::host::Context*, const std::string&) {};  // no window, no title
  ops.openURL = [](tovra::host::Context*, const std::string& url) {
    tovra::logLine("tovra-serve: would open in the default browser: " + url);
  };
  return tovra::startShell(tovra::bundle::embeddedWebFS(), ops, [&](const tovra::host::Options& o) {
    return tovra::host::serve::run(*port, o, [](std::uint16_t bound) {
      std::printf("tovra-serve: listening on http://127.0.0.1:%u/\n", unsigned{bound});
      std::fflush(stdout);
    });
  });
}
