#include "proxy/rules.h"

#include "http/text.h"
#include "http/url.h"

#include <algorithm>
#include <array>

namespace tovra::proxy {
namespace {

std::string joinValues(const http::Headers& h, std::string_view name) {
  std::string joined;
  for (const auto& [k, v] : h.entries()) {
    if (!http::equalFold(k, name)) continue;
    if (!joined.empty()) joined += ',';
    joined += v;
  }
  return joined;
}

bool safeValue(std::string_view v) {
  // A plain loop: find_first_of searches the three bytes anew for every byte of the value.
  return std::ranges::none_of(v, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool isUnreserved(unsigned char c) {
  return http::isAsciiAlnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

// Rebuilt from the pairs that parse: re-encoded and sorted by name.
std::string rebuildQuery(std::string_view q) { return http::parseQuery(q).values.encode(); }

// Bytes a path may hold unescaped.
bool pathByteAllowed(unsigned char c) {
  return isUnreserved(c) ||
         std::string_view("$&+,/:;=@").find(static_cast<char>(c)) != std::string_view::npos;
}

// Whether raw is a well-formed escaped path: allowed bytes, sub-delims, brackets and complete
// percent escapes only.
bool validEscapedPath(std::string_view raw) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    auto c = static_cast<unsigned char>(raw[i]);
    if (c == '%') {
      if (!http::validEscapeAt(raw, i)) return false;
      i += 2;
    } else if (!pathByteAllowed(c) &&
               std::string_view("!'()*[]").find(static_cast<char>(c)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool isHopByHop(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kHopByHop = {"Connection",
                                                                "Proxy-Connection",
                                                                "Keep-Alive",
                                                                "Proxy-Authenticate",
                                                                "Proxy-Authorization",
                                                                "Te",
                                                                "Transfer-Encoding",
                                                                "Trailer",
                                                                "Upgrade"};
  return std::ranges::any_of(kHopByHop,
                             [&](std::string_view h) { return http::equalFold(h, name); });
}

void forEachOutgoingHeader(const http::Headers& in,
                           const std::function<void(std::string_view, std::string_view)>& fn) {
  static constexpr std::array<std::string_view, 6> kDropped = {
      "Forwarded", "X-Forwarded-For", "X-Forwarded-Host", "X-Forwarded-Proto",
      "Host",      "Content-Length"};
  auto connection = joinValues(in, "Connection");
  for (const auto& [name, value] : in.entries()) {
    if (isHopByHop(name) || http::listHasToken(connection, name)) continue;
    if (std::ranges::any_of(kDropped, [&](std::string_view d) { return http::equalFold(d, name); }))
      continue;
    if (!http::isToken(name) || !safeValue(value)) continue;
    fn(name, value);
  }
  // The page may say that it accepts trailers; the server may care, so that much is kept.
  if (http::listHasToken(joinValues(in, "Te"), "trailers")) fn("Te", "trailers");
}

bool passesBack(std::string_view name, std::string_view connection) {
  // Trailer stays: it announces the trailer fields that follow the body.
  if (http::equalFold(name, "Trailer")) return true;
  return !isHopByHop(name) && !http::listHasToken(connection, name);
}

std::string canonicalHeaderKey(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    // Names that are not plain tokens stay as they came: the copy is made again.
    if (!http::isTokenChar(static_cast<unsigned char>(c))) return std::string(name);
    // A token is ASCII, so shifting by 32 is the whole case change.
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    upper = c == '-';
  }
  return out;
}

std::string cleanQuery(std::string_view rawQuery) {
  std::size_t params = 1;
  for (std::size_t i = 0; i < rawQuery.size(); ++i) {
    char c = rawQuery[i];
    if (c == ';') return rebuildQuery(rawQuery);
    if (c == '%' && !http::validEscapeAt(rawQuery, i)) return rebuildQuery(rawQuery);
    if (c == '&') ++params;
  }
  if (params > http::kMaxQueryParams) return rebuildQuery(rawQuery);
  return std::string(rawQuery);
}

std::string singleJoiningSlash(std::string_view a, std::string_view b) {
  bool aslash = a.ends_with('/');
  bool bslash = b.starts_with('/');
  if (aslash && bslash) return std::string(a) + std::string(b.substr(1));
  if (!aslash && !bslash) return std::string(a) + "/" + std::string(b);
  return std::string(a) + std::string(b);
}

std::string escapedPath(std::string_view path, std::string_view raw) {
  if (!raw.empty() && validEscapedPath(raw)) return std::string(raw);
  return http::pathEscape(path);
}

std::string wireSafe(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7f || c == '#') {
      http::appendEscaped(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace tovra::proxy
