/*
 * Serves files of a WebFS below a root folder as an HTTP file server would. serveFiles cleans the
 * path and maps it to a file or folder. It redirects so that a folder's URL ends in a slash and a
 * file's does not, and a folder serves its index.html or an HTML listing. serveContent then checks
 * If-Match and If-None-Match, picks the content type, and answers 200, a single 206 or a multipart
 * 206 from the parsed Range header.
 */
#include "bundle/fileserver.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bundle/mime.h"
#include "http/url.h"

namespace tovra::bundle {

namespace {

// One satisfiable range, already clipped to the body; its length is at least 1.
struct ByteRange {
  std::size_t start = 0;
  std::size_t length = 0;
};

// Result of reading a Range header against a body of a given size.
struct RangeRequest {
  std::vector<ByteRange> ranges;  // empty: send everything
  std::string error;              // set: answer 416 with this text
  bool noOverlap = false;         // the error is that no range overlaps the body
};

// The whole string must be digits that fit in size_t; a sign, trailing text or overflow gives
// nothing.
std::optional<std::size_t> parseCount(std::string_view s) {
  std::size_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Each comma-separated spec is parsed, and empty specs are skipped. A malformed spec fails the
// whole header. A spec that lies past the end is only dropped, and the header is unsatisfiable
// only when no spec remains.
RangeRequest parseRange(std::string_view header, std::size_t size) {
  RangeRequest out;
  if (header.empty()) return out;
  constexpr std::string_view prefix = "bytes=";
  if (!header.starts_with(prefix)) {
    out.error = "invalid range";
    return out;
  }
  bool noOverlap = false;
  header.remove_prefix(prefix.size());
  while (true) {
    std::size_t comma = header.find(',');
    std::string_view spec = http::trimBlanks(header.substr(0, comma));
    if (!spec.empty()) {
      std::size_t dash = spec.find('-');
      if (dash == std::string_view::npos) {
        out.error = "invalid range";
        return out;
      }
      std::string_view first = http::trimBlanks(spec.substr(0, dash));
      std::string_view last = http::trimBlanks(spec.substr(dash + 1));
      ByteRange r;
      if (first.empty()) {
        // "-n": the last n bytes.
        auto n = parseCount(last);
        if (!n) {
          out.error = "invalid range";
          return out;
        }
        if (*n == 0 || size == 0) {
          noOverlap = true;
        } else {
          // For example, "-30" on a 20-byte body gives start 0 and length 20, and "-5" gives start
          // 15 and length 5.
          r.start = size - std::min(*n, size);
          r.length = size - r.start;
          out.ranges.push_back(r);
        }
      } else {
        auto start = parseCount(first);
        if (!start) {
          out.error = "invalid range";
          return out;
        }
        if (*start >= size) {
          noOverlap = true;
        } else {
          r.start = *start;
          if (last.empty()) {
            r.length = size - r.start;
          } else {
            auto end = parseCount(last);
            if (!end || *end < *start) {
              out.error = "invalid range";
              return out;
            }
            // The end is clipped to the last byte: "90-200" on 100 bytes gives start 90 and length
            // 10.
            r.length = std::min(*end, size - 1) - r.start + 1;
          }
          out.ranges.push_back(r);
        }
      }
    }
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  // For example, "bytes=500-" on 100 bytes leaves no range, so the answer is 416 with a
  // Content-Range.
  if (noOverlap && out.ranges.empty()) {
    out.error = "invalid range: failed to overlap";
    out.noOverlap = true;
  }
  return out;
}

// The last byte is inclusive: start 90 and length 10 of 100 give "bytes 90-99/100".
std::string contentRange(const ByteRange& r, std::size_t size) {
  return "bytes " + std::to_string(r.start) + "-" + std::to_string(r.start + r.length - 1) + "/" +
         std::to_string(size);
}

// True when a comma-separated list of entity tags holds "*". Our files have no entity tags, so
// "*" is the only tag that can match.
bool listsAnyTag(std::string_view list) {
  bool any = false;
  http::forEachListItem(list, [&](std::string_view tag) {
    any = tag == "*";
    return !any;
  });
  return any;
}

// 30 hex digits come from a per-thread generator seeded once, so concurrent responses need no
// lock.
std::string randomBoundary() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 30; ++i) out += digits[rng() % 16];
  return out;
}

// The last path segment, with trailing slashes ignored: "/a/b/" gives "b", and "/" stays "/".
std::string_view baseName(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  if (p == "/") return p;
  std::size_t slash = p.rfind('/');
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

// A redirect relative to the request's own path, query kept.
void localRedirect(http::ResponseWriter& w, const http::Request& r, std::string location) {
  if (!r.url.rawQuery.empty()) location += "?" + r.url.rawQuery;
  w.header().set("Location", location);
  w.writeHeader(301);
}

// The listing is built in one string; each entry is path-escaped for the link and HTML-escaped in
// both the link and the text.
void listFolder(const WebFS& fs, const std::string& dir, http::ResponseWriter& w) {
  std::string body =
      "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
  for (const std::string& entry : fs.list(dir)) {
    std::string href = http::pathEscape(entry);
    // A colon in the first segment would read as a scheme.
    if (std::size_t colon = entry.find(':');
        colon != std::string::npos && colon < entry.find('/')) {
      // For example, "a:b" becomes "./a:b", which the browser keeps relative.
      href = "./" + href;
    }
    body += "<a href=\"" + http::htmlEscape(href) + "\">" + http::htmlEscape(entry) + "</a>\n";
  }
  body += "</pre>\n";
  w.header().set("Content-Type", "text/html; charset=utf-8");
  w.writeHeader(200);
  w.write(body);
}

void serveContent(http::ResponseWriter& w, const http::Request& r, std::string_view name,
                  std::string_view bytes) {
  auto& h = w.header();
  const bool headOrGet = r.method == "GET" || r.method == "HEAD";
  // If-Match can be met only by "*", so any other list fails with 412.
  if (std::string im = r.headers.get("If-Match"); !im.empty() && !listsAnyTag(im)) {
    w.writeHeader(412);
    return;
  }
  // A "*" in If-None-Match always matches an existing file: GET and HEAD get 304 without body
  // headers, and other methods get 412.
  if (listsAnyTag(r.headers.get("If-None-Match"))) {
    if (headOrGet) {
      h.del("Content-Type");
      h.del("Content-Length");
      w.writeHeader(304);
    } else {
      w.writeHeader(412);
    }
    return;
  }
  // A Content-Type the caller set earlier is kept; otherwise it comes from the name and the bytes.
  const std::string type = h.has("Content-Type") ? h.get("Content-Type") : contentType(name, bytes);
  h.set("Content-Type", type);

  // Without entity tags or dates, an If-Range condition can never hold: send the whole file.
  std::string rangeHeader = r.headers.has("If-Range") ? "" : r.headers.get("Range");
  RangeRequest range = parseRange(rangeHeader, bytes.size());
  if (!range.error.empty()) {
    // A Content-Range with "*" tells the client the body's size when no range overlapped.
    if (range.noOverlap) h.set("Content-Range", "bytes */" + std::to_string(bytes.size()));
    http::error(w, range.error, 416);
    return;
  }
  std::size_t total = 0;
  for (const auto& part : range.ranges) total += part.length;
  // For example, "0-9,0-9" on a 15-byte file asks for 20 bytes, so the whole file goes out with
  // 200.
  if (total > bytes.size()) range.ranges.clear();  // more than the file: not worth honouring

  int status = 200;
  std::string multipart;
  std::string_view body = bytes;
  if (range.ranges.size() == 1) {
    const ByteRange& only = range.ranges.front();
    status = 206;
    h.set("Content-Range", contentRange(only, bytes.size()));
    body = bytes.substr(only.start, only.length);
  } else if (range.ranges.size() > 1) {
    status = 206;
    const std::string boundary = randomBoundary();
    for (std::size_t i = 0; i < range.ranges.size(); ++i) {
      const ByteRange& part = range.ranges[i];
      // Each part starts with a boundary line and its own headers; only the first boundary has no
      // leading CRLF.
      multipart += (i == 0 ? "--" : "\r\n--") + boundary + "\r\n";
      multipart += "Content-Range: " + contentRange(part, bytes.size()) + "\r\n";
      multipart += "Content-Type: " + type + "\r\n\r\n";
      multipart.append(bytes.substr(part.start, part.length));
    }
    multipart += "\r\n--" + boundary + "--\r\n";
    h.set("Content-Type", "multipart/byteranges; boundary=" + boundary);
    body = multipart;
  }
  h.set("Accept-Ranges", "bytes");
  // This is the length of what is actually sent, so a HEAD reply still gives the size a GET would
  // carry.
  h.set("Content-Length", std::to_string(body.size()));
  w.writeHeader(status);
  if (r.method != "HEAD") w.write(body);
}

}  // namespace

void serveFiles(const WebFS& fs, std::string_view root, http::ResponseWriter& w,
                const http::Request& r) {
  const std::string& urlPath = r.url.path;
  // Any ".../index.html" is sent to its folder, and the folder branch then serves that index.
  if (urlPath.ends_with("/index.html")) {
    localRedirect(w, r, "./");
    return;
  }
  // Rooted cleaning keeps ".." from climbing above the root.
  const std::string rooted = urlPath.starts_with('/') ? urlPath : "/" + urlPath;
  const std::string name = http::cleanName(rooted);
  // The full name within the tree: root "web/dist" and "/a/b.js" give "web/dist/a/b.js".
  const std::string full = name == "/" ? std::string(root) : std::string(root) + name;

  auto file = fs.file(full);
  // A name that is a file is never treated as a folder.
  const bool dir = !file && fs.isDir(full);
  if (!file && !dir) {
    http::error(w, "404 page not found", 404);
    return;
  }
  if (dir && !rooted.ends_with('/')) {
    // For example, "/docs" names a folder, so Location "docs/" resolves to "/docs/".
    localRedirect(w, r, http::pathEscape(std::string(baseName(rooted))) + "/");
    return;
  }
  if (!dir && rooted.ends_with('/')) {
    // For example, "/a.css/" names a file, so "../a.css" leads back to "/a.css".
    localRedirect(w, r, "../" + http::pathEscape(std::string(baseName(rooted))));
    return;
  }
  if (dir) {
    if (auto index = fs.file(full + "/index.html")) {
      serveContent(w, r, "index.html", *index);
    } else {
      listFolder(fs, full, w);
    }
    return;
  }
  serveContent(w, r, full, *file);
}

}  // namespace tovra::bundle
