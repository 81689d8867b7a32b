// The HTTP client of the proxy: forwards one request over libcurl and streams the answer back.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

// Keeps a pool of curl handles whose connections stay open between requests; safe to use from
// many threads at once, each request on its own handle.
class Client {
 public:
  Client(Target target, ProxySettings settings);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Forwards r and writes the answer to w. A failure before the answer's head reached w is
  // answered 502 with an empty body and logged; a failure later ends the answer where it stands
  // and breaks it off (ResponseWriter::abort).
  void forward(http::ResponseWriter& w, const http::Request& r);

 private:
  struct Lane;
  std::unique_ptr<Lane> takeLane();
  void returnLane(std::unique_ptr<Lane> lane);

  Target target_;
  ProxySettings settings_;
  std::mutex mu_;
  std::vector<std::unique_ptr<Lane>> idle_;
};

}  // namespace tovra::proxy
