// A static file service over a folder of a WebFS, with the behaviour browsers expect from one:
// content types by extension, byte ranges, HEAD, a folder's index.html or a listing, and the
// redirects that keep relative links working. Files carry no modification time.
#pragma once

#include <string_view>

#include "bundle/webfs.h"
#include "http/http.h"

namespace tovra::bundle {

// Serves r's path below root (a folder of fs). The path is cleaned as a rooted path first, so no
// name above root is ever opened.
void serveFiles(const WebFS& fs, std::string_view root, http::ResponseWriter& w,
                const http::Request& r);

}  // namespace tovra::bundle
