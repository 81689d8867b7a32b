// The loopback HTTP/1.1 listener behind tovra-serve: the shell's handler on 127.0.0.1, so that
// tests and developers can reach it with curl, a browser or Playwright.
//
// Each connection has a thread; requests on it are answered in turn (keep-alive). One more
// thread watches every connection for its client hanging up. Request bodies
// are streamed to the handler as they arrive. The answer's head and body go out when the handler
// flushes, when its buffer fills, or when it returns; a body of unknown length is sent chunked,
// with the handler's trailers at the end. When the client goes away the request's CancelSignal
// fires.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "host/serve/hangup.h"
#include "http/http.h"

namespace tovra::host::serve {

// Parses "127.0.0.1:PORT" ("localhost" is read as 127.0.0.1); other hosts are refused, since
// the listener must never be reachable from another machine.
std::expected<std::uint16_t, std::string> parseListenAddress(std::string_view address);

// Whether a Host header names this listener: 127.0.0.1 or localhost with its port. Anything else
// (a DNS name that a web page rebound to 127.0.0.1) is answered 421, so that a page of another
// site in a browser can never drive the shell here. Browsers always send Host; a request without
// one comes from a local program and is served.
bool isOwnHost(std::string_view host, std::uint16_t port);

class Listener {
 public:
  // Binds 127.0.0.1:port (0 picks a free port) and starts accepting. Requests whose Host is not
  // isOwnHost are answered 421 without reaching handler.
  static std::expected<std::unique_ptr<Listener>, std::string> start(std::uint16_t port,
                                                                     http::Handler handler);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  std::uint16_t port() const { return port_; }
  // Stops accepting, closes every connection (their requests see cancellation) and waits for
  // their threads. Called by the destructor too.
  void stop();

 private:
  Listener(int fd, std::uint16_t port, http::Handler handler,
           std::shared_ptr<HangupWatcher> hangups);
  void acceptLoop();

  int listenFd_;
  int wakeFd_;  // an eventfd that interrupts acceptLoop
  std::uint16_t port_;
  http::Handler handler_;
  std::shared_ptr<HangupWatcher> hangups_;  // one for all connections
  std::thread acceptor_;
  std::atomic<bool> stopping_ = false;

  // Shared with the connection threads, which are detached and may finish after the listener.
  struct Connections {
    std::mutex mu;
    std::condition_variable idle;
    std::set<int> open;  // sockets of running connections
    int running = 0;     // connection threads not yet finished
  };
  std::shared_ptr<Connections> conns_ = std::make_shared<Connections>();
};

}  // namespace tovra::host::serve
