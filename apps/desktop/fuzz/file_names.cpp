// The static file service's name handling: request paths are cleaned so that no name above the
// served folder is ever opened, and cleaning is stable (a clean path cleans to itself).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include "bundle/fileserver.h"
#include "bundle/webfs.h"
#include "http/url.h"
#include "recorder.h"

namespace {

using namespace tovra;

// Built once per process; secret.txt sits beside web/dist and not inside it, so any answer whose
// body holds its text shows that a name above the served folder was opened.
const bundle::WebFS& tree() {
  static const bundle::WebFS fs(
      std::map<std::string, std::string_view>{{"secret.txt", "outside the served folder"},
                                              {"web/dist/index.html", "<!doctype html>"},
                                              {"web/dist/a b/c.txt", "spaced"},
                                              {"web/dist/assets/app.js", "console.log(1)"},
                                              {"web/dist/assets/deep/x.css", "a{}"}});
  return fs;
}

// Splits on '/' and tests each segment whole. For example, "/a/../b" gives "", "a", "..", so the
// result is true, while "/a..b" gives "" and "a..b", so it is false; the empty segments that
// slashes leave are not dot segments.
bool hasDotSegment(std::string_view path) {
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (segment == "." || segment == "..") return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Up to 48 bytes become the Range value first, and all the bytes left become the path; an empty
  // range sends no Range header, so whole-file answers are covered as well.
  const std::string range = in.ConsumeRandomLengthString(48);
  const std::string path = in.ConsumeRemainingBytesAsString();

  const std::string clean = http::cleanPath(path);
  if (!clean.starts_with('/') || hasDotSegment(clean) || clean.find("//") != std::string::npos ||
      http::cleanPath(clean) != clean ||
      http::cleanName(http::cleanName(path)) != http::cleanName(path)) {
    std::abort();
  }

  http::Request r;
  r.url.path = path;
  // rawPath is escaped from the same text, so both forms of the request name one path.
  r.url.rawPath = http::pathEscape(path);
  if (!range.empty()) r.headers.set("Range", range);
  testing::Recorder w;
  bundle::serveFiles(tree(), "web/dist", w, r);
  if (w.body().find("outside the served folder") != std::string::npos) std::abort();
  // A 5xx answer counts as a failure, as a leaked body does.
  if (w.status() >= 500) std::abort();
  return 0;
}
