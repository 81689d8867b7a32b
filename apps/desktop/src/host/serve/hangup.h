// Notices when a client of the loopback listener hangs up, for all connections at once: one
// thread waits in epoll for the peer shutting its side or the connection breaking, and fires the
// CancelSignal of the request that is running on that connection. Only the hang-up is watched
// (not readability), so the body reader and a pipelined next request are undisturbed, and a
// request costs no system call: a connection is registered once and keeps its registration
// across keep-alive requests.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "http/http.h"

namespace tovra::host::serve {

class HangupWatcher {
 public:
  static std::expected<std::unique_ptr<HangupWatcher>, std::string> start();
  ~HangupWatcher();
  HangupWatcher(const HangupWatcher&) = delete;
  HangupWatcher& operator=(const HangupWatcher&) = delete;

  // The watch over one connection, from its first request to its close.
  class Watch {
   public:
    // Until disarm(), a hang-up cancels this request; one that came before cancels it at once.
    void arm(std::shared_ptr<http::CancelSignal> cancel);
    // The request is over: no cancellation reaches it once this returns.
    void disarm();

   private:
    friend class HangupWatcher;
    void hungUp();

    int fd_ = -1;
    std::uint64_t id_ = 0;  // names the watch in epoll, as a socket number is reused
    std::mutex mu_;
    std::shared_ptr<http::CancelSignal> current_;
    bool hungUp_ = false;
  };

  // Registers the connected socket fd; unwatch before the socket is closed. Null when it cannot
  // be watched: the connection is then served without hang-up detection (a failed write still
  // cancels).
  std::shared_ptr<Watch> watch(int fd);
  void unwatch(const std::shared_ptr<Watch>& watch);

 private:
  HangupWatcher(int epollFd, int wakeFd);
  void loop();

  int epollFd_;
  int wakeFd_;  // an eventfd that ends loop
  std::mutex mu_;
  std::uint64_t nextId_ = 1;
  std::unordered_map<std::uint64_t, std::shared_ptr<Watch>> watches_;
  std::thread thread_;
};

// Keeps one connection registered for its lifetime; arm/disarm per request.
class WatchedConnection {
 public:
  WatchedConnection(HangupWatcher& watcher, int fd)
      : watcher_(watcher), watch_(watcher.watch(fd)) {}
  ~WatchedConnection() {
    if (watch_) watcher_.unwatch(watch_);
  }
  WatchedConnection(const WatchedConnection&) = delete;
  WatchedConnection& operator=(const WatchedConnection&) = delete;

  HangupWatcher::Watch* watch() const { return watch_.get(); }

 private:
  HangupWatcher& watcher_;
  std::shared_ptr<HangupWatcher::Watch> watch_;
};

}  // namespace tovra::host::serve
