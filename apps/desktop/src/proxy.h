// The reverse proxy of server mode, on libcurl.
#pragma once

#include <expected>
#include <string>

#include "http/http.h"

namespace tovra {

// A handler forwarding every request to target (trailing slashes already removed); an error when
// the target does not parse.
std::expected<http::Handler, std::string> newProxy(const std::string& target);

}  // namespace tovra
