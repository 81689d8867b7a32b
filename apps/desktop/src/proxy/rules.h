// The rewriting rules of the reverse proxy, as pure functions: which header fields cross the
// proxy, how the query is cleaned, and how the target's path and the request's path are joined.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "http/http.h"

namespace tovra::proxy {

// True for fields that concern one connection only and never cross the proxy.
bool isHopByHop(std::string_view name);

// Calls fn with each field sent upstream, in order: the incoming ones less hop-by-hop fields (also
// those named in Connection), forwarding fields, Host and Content-Length (the transfer sets both
// itself), and fields that could not be written safely on the wire. Te survives only as
// "trailers".
void forEachOutgoingHeader(const http::Headers& in,
                           const std::function<void(std::string_view, std::string_view)>& fn);

// Whether a field of the server's answer head is passed back to the page. connection is the
// answer's Connection value(s), joined with commas.
bool passesBack(std::string_view name, std::string_view connection);

// "content-type" -> "Content-Type"; names that are not plain tokens stay as they are.
std::string canonicalHeaderKey(std::string_view name);

// A query holding a semicolon, a malformed percent escape or more than http::kMaxQueryParams
// parameters is rebuilt from the parameters that parse (re-encoded, sorted by name; past the
// limit none parse, as for the shell's own query parsing); any other query is returned unchanged.
std::string cleanQuery(std::string_view rawQuery);

// Joins two paths with exactly one slash between them.
std::string singleJoiningSlash(std::string_view a, std::string_view b);

// The escaped (wire) form of a path: raw when it is a valid escaped form, else path escaped.
std::string escapedPath(std::string_view path, std::string_view raw);

// Percent-encodes the bytes that may not stand in a request line as they are (controls, space,
// '#', bytes above 0x7f); everything else, escapes included, is kept.
std::string wireSafe(std::string_view s);

}  // namespace tovra::proxy
