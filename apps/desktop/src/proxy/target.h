// The server a proxy forwards to, and the address of each forwarded request.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "http/http.h"

namespace tovra::proxy {

struct Target {
  std::string scheme;     // "http" or "https"
  std::string authority;  // host with its port when one was given; the outgoing Host header
  std::string rawPath;    // escaped path, empty when the address has none
  std::string rawQuery;   // without '?'
};

// Parses a server address (trailing slashes already removed). Only http and https addresses with a
// host are accepted; credentials in the address are ignored and never forwarded.
std::expected<Target, std::string> parseTarget(std::string_view address);

// The absolute address a request is forwarded to: the target's scheme and host, the two paths
// joined with one slash, the two queries joined with '&'.
std::string outgoingURL(const Target& target, const http::Url& url);

}  // namespace tovra::proxy
