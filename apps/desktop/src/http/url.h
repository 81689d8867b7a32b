// URL helpers the shell needs beyond curl_url: path cleaning, percent escaping, query parsing.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/http.h"

namespace tovra::http {

// Lexical cleaning of a slash-separated path: collapses doubled slashes, resolves "." and ".."
// (".." at the root of a rooted path stays at the root), drops a trailing slash; "" becomes ".".
std::string cleanName(std::string_view p);

// The form a request path is served under: rooted, cleaned, with a trailing slash kept when the
// original had one ("//a/./b/" -> "/a/b/"; "" -> "/").
std::string cleanPath(std::string_view p);

// Percent-decoding. With plusIsSpace ('+' -> ' ') for query and form values. Nothing on a
// malformed escape.
std::expected<std::string, std::string> unescape(std::string_view s, bool plusIsSpace = false);

// Escapes a query or form component: unreserved characters stay, ' ' becomes '+'.
std::string queryEscape(std::string_view s);
// Escapes a path: '/' and the characters allowed in a path segment stay.
std::string pathEscape(std::string_view s);

// Name/value pairs in their order of appearance; a name may repeat.
class Values {
 public:
  using Entry = std::pair<std::string, std::string>;

  // First value of the name; empty when absent.
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
  std::vector<std::string> all(std::string_view name) const;
  void add(std::string name, std::string value) {
    entries_.emplace_back(std::move(name), std::move(value));
  }
  const std::vector<Entry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  // "a=1&b=2" with names sorted (stable for repeated names) and components query-escaped.
  std::string encode() const;

 private:
  std::vector<Entry> entries_;
};

// Most parameters a query or form may hold; a longer one is refused whole.
inline constexpr std::size_t kMaxQueryParams = 10000;

struct ParsedQuery {
  Values values;      // every pair that parsed
  std::string error;  // the first problem met (semicolon, bad escape, too many); empty if none
};

// Parses "a=1&b=x+y" (a query string or an URL-encoded form body). Pairs holding a semicolon or a
// malformed escape are skipped and reported in error; more than kMaxQueryParams pairs yield no
// values at all.
ParsedQuery parseQuery(std::string_view raw);

// Whether the request's body is a URL-encoded form (media type compared without its parameters and
// without regard to case).
bool isURLEncodedForm(const Request& r);

// The pairs of a URL-encoded form body; no pairs for a body of another type. An error when the
// body broke off before its end: a partial form must not be acted upon.
std::expected<Values, std::string> readForm(const Request& r);

// Splits a request target ("/a%20b?x=1") into its path, escaped path and query. An error when
// the path holds a malformed escape.
std::expected<Url, std::string> parseTarget(std::string_view target);

// Answers a redirect to location (already escaped) with code; like a browser-facing server, a
// GET gets a short HTML body with a link.
void redirect(ResponseWriter& w, const Request& r, std::string_view location, int code);

// Whether text is an absolute http or https URL with a host, judged as a browser's URL parser
// judges it: the scheme in any case, "//" and a non-empty host with no forbidden character, a
// port of digits up to 65535. Stricter where parsers disagree, so that the text means one place
// to all of them: no control character, blank or backslash anywhere ("https://a.com\@b.com/" is
// a.com to a browser and b.com to others).
bool isWebURL(std::string_view text);

// Escapes & < > " ' for HTML text and attribute values.
std::string htmlEscape(std::string_view s);

}  // namespace tovra::http
