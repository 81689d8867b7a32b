/*
 * Implements URL text work on top of text.h: path cleaning, percent decoding and escaping, query
 * and form parsing into Values, request-target splitting, a strict http(s) URL check and redirect
 * answers. parseQuery decodes each pair with unescape and collects it in Values. readForm reads
 * the whole body with readAll, checks the request's CancelSignal, then parses the body with
 * parseQuery. parseTarget yields the Url a Request carries, and redirect builds its body from
 * htmlEscape and statusText.
 */
#include "http/url.h"

#include <algorithm>
#include <cstdint>

#include "http/text.h"

namespace tovra::http {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string cleanName(std::string_view p) {
  // Rootedness decides what a leading ".." does: it is dropped at the root but kept in a relative
  // path.
  const bool rooted = !p.empty() && p.front() == '/';
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  // The "<=" lets the piece after the final slash be visited; a trailing slash yields an empty
  // segment that is skipped.
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    std::string_view seg = p.substr(start, end - start);
    start = end + 1;
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // A ".." cancels the previous named segment but stacks on another "..", so "../../a" stays
      // "../../a", while "/../a" becomes "/a".
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
      } else if (!rooted) {
        segments.push_back(seg);
      }
      continue;
    }
    segments.push_back(seg);
  }
  // Built by appending only: GCC 12 at -O3 warns (-Wrestrict, a false positive of its string
  // inlining) about assigning or prepending a literal to a std::string.
  std::string out;
  if (rooted) out += '/';
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '/';
    out += segments[i];
  }
  // Nothing remained, as for "a/..", where "a" is pushed and then popped.
  if (out.empty()) out += '.';
  return out;
}

std::string cleanPath(std::string_view p) {
  if (p.empty()) return "/";
  std::string rooted;
  // Rooting before cleaning makes cleanName drop any ".." that would climb above "/".
  if (p.front() != '/') rooted += '/';
  rooted += p;
  std::string clean = cleanName(rooted);
  // cleanName drops the trailing slash, so it is put back: "a/b/" becomes "/a/b/" then "/a/b" then
  // "/a/b/"; "/" is left as it is to avoid "//".
  if (rooted.back() == '/' && clean != "/") clean += '/';
  return clean;
}

std::expected<std::string, std::string> unescape(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // Both digits must lie inside s; "%4" at the end or "%zz" fails, and the error quotes up to
      // three bytes from the '%'.
      const bool complete = i + 2 < s.size();
      const int hi = complete ? hexValue(s[i + 1]) : -1;
      const int lo = complete ? hexValue(s[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        return std::unexpected("invalid URL escape \"" + std::string(s.substr(i, 3)) + "\"");
      }
      // "%2F" gives hi 2 and lo 15, so the byte is 0x2F; decoded bytes are not checked further, so
      // "%00" yields a NUL.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string queryEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // Because '+' stands for a blank here, a literal '+' is not unreserved and is escaped as
      // %2B.
      out += '+';
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string pathEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (unreserved(c) ||
        std::string_view("$&+,/:;=@").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string Values::get(std::string_view name) const {
  for (const auto& [k, v] : entries_) {
    // Names compare exactly, with case mattering, and the first match wins.
    if (k == name) return v;
  }
  return {};
}

bool Values::has(std::string_view name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.first == name; });
}

std::vector<std::string> Values::all(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : entries_) {
    if (k == name) out.push_back(v);
  }
  return out;
}

std::string Values::encode() const {
  std::vector<Entry> sorted = entries_;
  // stable_sort keeps repeated names in their order of appearance, so b=2, a=1, a=3 encodes as
  // "a=1&a=3&b=2".
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry& a, const Entry& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [k, v] : sorted) {
    if (!out.empty()) out += '&';
    out += queryEscape(k);
    out += '=';
    out += queryEscape(v);
  }
  return out;
}

ParsedQuery parseQuery(std::string_view raw) {
  ParsedQuery result;
  // 10000 separators split the text into 10001 pieces, one over the limit, so the query is refused
  // before any pair is decoded; empty pieces count too.
  if (static_cast<std::size_t>(std::count(raw.begin(), raw.end(), '&')) >= kMaxQueryParams) {
    result.error = "number of URL query parameters exceeded limit";
    return result;
  }
  auto note = [&](std::string msg) {
    // Only the first problem is kept, and parsing goes on past later ones.
    if (result.error.empty()) result.error = std::move(msg);
  };
  while (!raw.empty()) {
    std::size_t amp = raw.find('&');
    std::string_view pair = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
    // A pair holding ';' is skipped whole, name included.
    if (pair.find(';') != std::string_view::npos) {
      note("invalid semicolon separator in query");
      continue;
    }
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    auto name = unescape(pair.substr(0, eq), true);
    // A pair without '=' such as "flag" is kept with an empty value.
    auto value = eq == std::string_view::npos ? std::expected<std::string, std::string>("")
                                              : unescape(pair.substr(eq + 1), true);
    if (!name) {
      note(name.error());
      continue;
    }
    if (!value) {
      note(value.error());
      continue;
    }
    result.values.add(std::move(*name), std::move(*value));
  }
  return result;
}

bool isURLEncodedForm(const Request& r) {
  const std::string type = r.headers.get("Content-Type");
  return equalFold(trimBlanks(std::string_view(type).substr(0, type.find(';'))),
                   "application/x-www-form-urlencoded");
}

std::expected<Values, std::string> readForm(const Request& r) {
  // Other content types give an empty set without the body being read.
  if (!isURLEncodedForm(r)) return Values{};
  std::string body = readAll(*r.body);
  // A body that broke off ends its reads early and fires the signal first.
  if (r.cancel->cancelled()) return std::unexpected("request body incomplete");
  // parseQuery's error is not passed on: pairs that failed to parse are simply absent.
  return parseQuery(body).values;
}

std::expected<Url, std::string> parseTarget(std::string_view target) {
  // Absolute form ("http://host/path?q"), as a client talking to a proxy sends it.
  if (std::size_t scheme = target.find("://");
      scheme != std::string_view::npos && target.front() != '/') {
    std::size_t slash = target.find_first_of("/?", scheme + 3);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  // The fragment is cut before the query is split off, so a '?' after '#' is not a query.
  target = target.substr(0, target.find('#'));
  Url url;
  std::size_t q = target.find('?');
  url.rawPath = std::string(target.substr(0, q));
  if (q != std::string_view::npos) url.rawQuery = std::string(target.substr(q + 1));
  // Decoded without plusIsSpace, so '+' in a path stays a plus.
  auto path = unescape(url.rawPath);
  if (!path) return std::unexpected(path.error());
  url.path = std::move(*path);
  return url;
}

bool isWebURL(std::string_view text) {
  for (unsigned char c : text) {
    // Runs over the whole text before any split, so no part may hold a control byte, a blank, DEL
    // or a backslash.
    if (c <= 0x20 || c == 0x7f || c == '\\') return false;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = text.substr(0, colon);
  if (!equalFold(scheme, "http") && !equalFold(scheme, "https")) return false;
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Only what follows the last '@' is host and port; the user information before it is not
  // checked.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }

  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    // "[]" with nothing inside is refused, and the bracket contents may hold only hex digits, ':'
    // and '.'.
    if (close == std::string_view::npos || close == 1) return false;
    host = authority.substr(1, close - 1);
    if (host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) return false;
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return false;
    if (!after.empty()) port = after.substr(1);
  } else {
    const std::size_t portColon = authority.find(':');
    host = authority.substr(0, portColon);
    if (portColon != std::string_view::npos) port = authority.substr(portColon + 1);
    if (host.empty() || host.find_first_of("#%/:<>?@[]^|") != std::string_view::npos) return false;
  }
  if (port.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const std::string_view digits = port.substr(std::min(port.find_first_not_of('0'), port.size()));
  // Five-digit strings compare as text, which matches numeric order at equal length, so "65536"
  // fails.
  return digits.size() < 5 || (digits.size() == 5 && digits <= "65535");
}

std::string htmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void redirect(ResponseWriter& w, const Request& r, std::string_view location, int code) {
  auto& h = w.header();
  // When a handler already set a Content-Type, it is taken to supply its own body, and redirect
  // adds none.
  const bool hadType = h.has("Content-Type");
  h.set("Location", location);
  // HEAD gets the type of the body a GET would carry, but no body.
  if (!hadType && (r.method == "GET" || r.method == "HEAD")) {
    h.set("Content-Type", "text/html; charset=utf-8");
  }
  w.writeHeader(code);
  if (!hadType && r.method == "GET") {
    // The location is HTML-escaped for the attribute, and the link text is the status's reason
    // phrase.
    std::string body = "<a href=\"" + htmlEscape(location) + "\">";
    body += statusText(code);
    body += "</a>.\n";
    w.write(body);
  }
}

}  // namespace tovra::http
