// The HTTP client of the proxy: forwards one request over libcurl and streams the answer back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "http/http.h"
#include "proxy/target.h"

namespace tovra::proxy {

// Which outside proxy to use, taken from the environment once when the client is made. libcurl
// reads http_proxy, HTTPS_PROXY, ALL_PROXY and NO_PROXY itself; this adds the upper-case
// HTTP_PROXY and never sends loopback traffic through a proxy.
struct ProxySettings {
  std::optional<std::string> proxy;  // set CURLOPT_PROXY to this
  bool bypassAll = false;            // set CURLOPT_NOPROXY to "*"
};
ProxySettings proxySettingsFromEnv(const Target& target);

// How long idle curl handles (each with its kept-alive connection) stay in the pool. The pool
// grows to the number of requests in flight at once; after a burst the surplus is closed soon,
// while the few most recently used handles stay longer, so that the page's next click finds a
// connection open (a new one to a distant server costs round trips, TLS included).
struct PoolTimes {
  std::size_t maxIdle = 64;                                  // never more idle handles than this
  std::size_t warm = 2;                                      // handles kept for warmIdle
  std::chrono::milliseconds idle = std::chrono::seconds(5);  // the rest are closed after this
  std::chrono::milliseconds warmIdle = std::chrono::seconds(60);
};

// Keeps a pool of curl handles whose connections stay open between requests; safe to use from
// many threads at once, each request on its own handle. A reaper thread closes handles that
// stayed idle for their time, so that the pool shrinks back once the traffic stops.
class Client {
 public:
  Client(Target target, ProxySettings settings, PoolTimes times = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Forwards r and writes the answer to w. A failure before the answer's head reached w is
  // answered 502 with an empty body and logged; a failure later ends the answer where it stands
  // and breaks it off (ResponseWriter::abort).
  void forward(http::ResponseWriter& w, const http::Request& r);

 private:
  using Clock = std::chrono::steady_clock;
  struct Lane;
  std::unique_ptr<Lane> takeLane();
  void returnLane(std::unique_ptr<Lane> lane);
  void reap();
  Clock::time_point frontDue() const;  // when the oldest idle lane closes; idle_ not empty

  Target target_;
  ProxySettings settings_;
  PoolTimes times_;
  std::mutex mu_;
  std::condition_variable returned_;
  // Least recently used first: a request takes the back, so the front ages out.
  std::deque<std::unique_ptr<Lane>> idle_;
  Clock::time_point reapAt_ = Clock::time_point::max();  // the reaper's next wake-up
  bool kicked_ = false;                                  // woken before reapAt_
  bool stopping_ = false;
  std::thread reaper_;  // joined by the destructor, before the pool goes
};

}  // namespace tovra::proxy
