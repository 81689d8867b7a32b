/*
 * Tests the single-page-app handler that spaHandler builds over a WebFS tree, and WebFS itself.
 * Each test builds a tree of names mapped to byte views, wraps it in spaHandler, and drives it
 * through get(). get() runs one request into a Recorder, which the test then checks for status,
 * headers and body. The cases cover content types, the index fallback for unknown paths and for
 * paths that climb above web/dist, relative redirects, folder listings, byte ranges, conditional
 * headers and a missing bundle.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bundle/spa.h"
#include "bundle/webfs.h"
#include "recorder.h"

namespace tovra::bundle {
namespace {

// This page is served for "/", for client routes and for every unknown or escaping path, so a body
// equal to it marks the index fallback.
const std::string kIndex =
    "<!doctype html><title>Tovra</title><div id=\"root\"></div>"
    "<script type=\"module\" src=\"/assets/index-abc.js\"></script>";
const std::string kScript = "console.log('main');";
const std::string kWorker = "self.addEventListener('push', () => {});";
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
const std::string kCss = "body{margin:0}";
// The length argument keeps the embedded zero bytes; built from the literal alone, the string
// would end at the first of them.
const std::string kFont = std::string("wOF2\0\0\x01", 7);
const std::string kApi = "{\"not\":\"served\"}";
const std::string kNote = "plain words";

// The map holds string_views into the namespace-scope strings above, which outlive every tree.
// web/other/secret.txt sits outside web/dist so the traversal cases can show it is never reached.
// web/dist/api/health exists so the API cases show that a file that is present still gets 404.
std::shared_ptr<const WebFS> tree() {
  return std::make_shared<const WebFS>(std::map<std::string, std::string_view>{
      {"web/dist/index.html", kIndex},
      {"web/dist/favicon.svg", kSvg},
      {"web/dist/sw.js", kWorker},
      {"web/dist/assets/index-abc.js", kScript},
      {"web/dist/assets/index-abc.css", kCss},
      {"web/dist/assets/fonts/Virgil.woff2", kFont},
      {"web/dist/api/health", kApi},
      {"web/dist/docs/index.html", kIndex},
      {"web/dist/notes/README", kNote},
      {"web/other/secret.txt", kNote},
  });
}

// Runs the handler synchronously on one request and returns the recorder. Headers are added in
// order, and the method defaults to GET so HEAD goes through the same path.
testing::Recorder get(const http::Handler& h, std::string_view target,
                      std::vector<std::pair<std::string, std::string>> headers = {},
                      std::string method = "GET") {
  testing::Recorder w;
  http::Request r = testing::request(std::move(method), target);
  for (const auto& [k, v] : headers) r.headers.add(k, v);
  h(w, r);
  return w;
}

TEST(Spa, AnswersPathsFromTheBundle) {
  struct Case {
    std::string_view target;
    int status;
    std::string type;      // expected Content-Type; "" = not checked
    std::string body;      // expected body; "*" = not checked
    std::string location;  // expected Location; "" = none
  };
  const std::string html = "text/html; charset=utf-8";
  const std::string js = "text/javascript; charset=utf-8";
  // Each row is checked in the loop below. For example, "/sw.js/" names a file with a trailing
  // slash, and its relative redirect "../sw.js" resolves from /sw.js/ back to /sw.js.
  const Case cases[] = {
      {"/", 200, html, kIndex, ""},
      {"/app/p/0b8e6a3c-5d1f-4c6e-9f51-1a2b3c4d5e6f", 200, html, kIndex, ""},
      {"/assets/index-abc.js", 200, js, kScript, ""},
      {"/assets/index-abc.css", 200, "text/css; charset=utf-8", kCss, ""},
      {"/assets/fonts/Virgil.woff2", 200, "font/woff2", kFont, ""},
      {"/favicon.svg", 200, "image/svg+xml", kSvg, ""},
      {"/sw.js", 200, js, kWorker, ""},
      {"/notes/README", 200, "text/plain; charset=utf-8", kNote, ""},
      {"/docs/", 200, html, kIndex, ""},
      // Unknown names are client routes; names above the root never open.
      {"/assets/missing.js", 200, html, kIndex, ""},
      {"/%2e%2e/other/secret.txt", 200, html, kIndex, ""},
      {"/assets/%2E%2E/%2e%2e/web/other/secret.txt", 200, html, kIndex, ""},
      {"/..%2f..%2fweb/other/secret.txt", 200, html, kIndex, ""},
      // The redirects that keep relative links right.
      {"/index.html", 301, "", "", "./"},
      {"/index.html?x=1", 301, "", "", "./?x=1"},
      {"/docs/index.html", 301, "", "", "./"},
      {"/assets", 301, "", "", "assets/"},
      {"/assets/fonts?v=2", 301, "", "", "fonts/?v=2"},
      {"/sw.js/", 301, "", "", "../sw.js"},
      // The API of local mode never leaves the page.
      {"/api/health", 404, "text/plain; charset=utf-8", "404 page not found\n", ""},
      {"/api/", 404, "text/plain; charset=utf-8", "404 page not found\n", ""},
  };
  auto h = spaHandler(tree());
  for (const auto& c : cases) {
    // Labels any failure with the target, because inside the loop a failure would otherwise show
    // only the line.
    SCOPED_TRACE(std::string(c.target));
    auto w = get(h, c.target);
    EXPECT_EQ(w.status(), c.status);
    if (!c.type.empty()) {
      EXPECT_EQ(w.header("Content-Type"), c.type);
    }
    if (c.body != "*") {
      EXPECT_EQ(w.body(), c.body);
    }
    // This is checked on every row, so an empty location means the Location header must be empty.
    EXPECT_EQ(w.header("Location"), c.location);
    // Bundle files carry no dates, so no row may send Last-Modified.
    EXPECT_FALSE(w.headers().has("Last-Modified"));
  }
}

TEST(Spa, ListsAFolderWithoutIndex) {
  auto w = get(spaHandler(tree()), "/assets/");
  EXPECT_EQ(w.status(), 200);
  EXPECT_EQ(w.header("Content-Type"), "text/html; charset=utf-8");
  // Entries are sorted by name and folders end with a slash, so fonts/ comes before index-abc.css.
  EXPECT_EQ(w.body(),
            "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n"
            "<a href=\"fonts/\">fonts/</a>\n"
            "<a href=\"index-abc.css\">index-abc.css</a>\n"
            "<a href=\"index-abc.js\">index-abc.js</a>\n"
            "</pre>\n");
}

TEST(Spa, ListingEscapesNames) {
  const std::string bytes = "x";
  auto fs = std::make_shared<const WebFS>(std::map<std::string, std::string_view>{
      {"web/dist/index.html", kIndex},
      {"web/dist/odd/<b>&\"x\".txt", bytes},
      {"web/dist/odd/a:b", bytes},
  });
  auto w = get(spaHandler(fs), "/odd/");
  // In the href, <, > and the quote are percent-encoded while & becomes &amp;. In the link text
  // every special character is HTML-escaped, with the quote as &#34;.
  EXPECT_NE(w.body().find("<a href=\"%3Cb%3E&amp;%22x%22.txt\">&lt;b&gt;&amp;&#34;x&#34;.txt</a>"),
            std::string::npos)
      << w.body();
  // A name with a colon gets a ./ prefix, so a browser does not read a:b as a URL whose scheme is
  // a.
  EXPECT_NE(w.body().find("<a href=\"./a:b\">a:b</a>"), std::string::npos) << w.body();
}

TEST(Spa, HeadSendsTheHeaderOnly) {
  auto w = get(spaHandler(tree()), "/sw.js", {}, "HEAD");
  EXPECT_EQ(w.status(), 200);
  // Content-Length still gives the full size GET would send, while the body stays empty.
  EXPECT_EQ(w.header("Content-Length"), std::to_string(kWorker.size()));
  EXPECT_EQ(w.header("Accept-Ranges"), "bytes");
  EXPECT_EQ(w.body(), "");
}

TEST(Spa, ByteRanges) {
  const std::string size = std::to_string(kScript.size());  // 20 bytes
  struct Case {
    std::string range;
    int status;
    std::string contentRange;
    std::string body;
  };
  const Case cases[] = {
      {"bytes=0-6", 206, "bytes 0-6/" + size, kScript.substr(0, 7)},
      {"bytes=12-", 206, "bytes 12-19/" + size, kScript.substr(12)},
      {"bytes=-5", 206, "bytes 15-19/" + size, kScript.substr(15)},
      {"bytes=15-1000", 206, "bytes 15-19/" + size, kScript.substr(15)},
      {"bytes=-1000", 206, "bytes 0-19/" + size, kScript},
      {"bytes=", 200, "", kScript},
      {"bytes=20-", 416, "bytes */" + size, "invalid range: failed to overlap\n"},
      {"bytes=-0", 416, "bytes */" + size, "invalid range: failed to overlap\n"},
      {"bytes=5-2", 416, "", "invalid range\n"},
      {"bytes=x-2", 416, "", "invalid range\n"},
      {"items=0-1", 416, "", "invalid range\n"},
      // Overlapping ranges that add up to more than the file are not worth honouring.
      {"bytes=0-15,5-19", 200, "", kScript},
  };
  // For the last row, 0-15 and 5-19 ask for 16 + 15 = 31 bytes of a 20-byte file, so the plain 200
  // answer is expected.
  auto h = spaHandler(tree());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    auto w = get(h, "/assets/index-abc.js", {{"Range", c.range}});
    EXPECT_EQ(w.status(), c.status);
    EXPECT_EQ(w.header("Content-Range"), c.contentRange);
    EXPECT_EQ(w.body(), c.body);
    // A 416 body is error text, so Content-Length is checked only on answers that carry file
    // bytes.
    if (c.status != 416) {
      EXPECT_EQ(w.header("Content-Length"), std::to_string(c.body.size()));
    }
  }
}

TEST(Spa, SeveralRangesComeAsMultipart) {
  // The space after the comma is accepted. Range 0-1 gives "co" and 8-10 gives "log" out of
  // kScript.
  auto w = get(spaHandler(tree()), "/assets/index-abc.js", {{"Range", "bytes=0-1, 8-10"}});
  ASSERT_EQ(w.status(), 206);
  const std::string type = w.header("Content-Type");
  const std::string prefix = "multipart/byteranges; boundary=";
  ASSERT_TRUE(type.starts_with(prefix)) << type;
  // The handler picks the boundary, so the test reads it back from Content-Type instead of fixing
  // it.
  const std::string b = type.substr(prefix.size());
  EXPECT_EQ(w.body(), "--" + b +
                          "\r\nContent-Range: bytes 0-1/20\r\nContent-Type: text/javascript; "
                          "charset=utf-8\r\n\r\nco\r\n--" +
                          b +
                          "\r\nContent-Range: bytes 8-10/20\r\nContent-Type: text/javascript; "
                          "charset=utf-8\r\n\r\nlog\r\n--" +
                          b + "--\r\n");
  // Content-Length counts the whole multipart body, boundary lines included.
  EXPECT_EQ(w.header("Content-Length"), std::to_string(w.body().size()));
}

TEST(Spa, ConditionsWithoutEntityTags) {
  auto h = spaHandler(tree());
  // An If-Range condition cannot hold for files without dates or tags: the whole file comes.
  auto ifRange = get(h, "/sw.js", {{"Range", "bytes=0-1"}, {"If-Range", "\"abc\""}});
  EXPECT_EQ(ifRange.status(), 200);
  EXPECT_EQ(ifRange.body(), kWorker);
  // * matches any file that exists, so 304 comes back, while a specific tag never matches a file
  // that has no tags.
  EXPECT_EQ(get(h, "/sw.js", {{"If-None-Match", "*"}}).status(), 304);
  EXPECT_EQ(get(h, "/sw.js", {{"If-None-Match", "\"abc\""}}).status(), 200);
  // If-Match with a lone tag fails with 412, but a list that also holds * passes.
  EXPECT_EQ(get(h, "/sw.js", {{"If-Match", "\"abc\""}}).status(), 412);
  EXPECT_EQ(get(h, "/sw.js", {{"If-Match", "\"abc\", *"}}).status(), 200);
}

TEST(Spa, MissingBundleIsAServerError) {
  const std::string bytes = "x";
  // Both a null tree and a tree without web/dist count as a missing bundle.
  for (auto fs : {std::shared_ptr<const WebFS>(),
                  std::make_shared<const WebFS>(
                      std::map<std::string, std::string_view>{{"web/other/index.html", bytes}})}) {
    // Every path fails the same way, including /api paths that would otherwise get 404.
    for (std::string_view target : {"/", "/api/x", "/assets/a.js"}) {
      auto w = get(spaHandler(fs), target);
      EXPECT_EQ(w.status(), 500);
      EXPECT_EQ(w.body(), "web bundle missing from this build\n");
    }
  }
}

TEST(Spa, BundleWithoutIndexListsItsRoot) {
  const std::string bytes = "x";
  auto fs = std::make_shared<const WebFS>(
      std::map<std::string, std::string_view>{{"web/dist/assets/a.js", bytes}});
  // Without web/dist/index.html, the fallback for an unknown route is the listing of web/dist
  // instead of a page.
  auto w = get(spaHandler(fs), "/some/route");
  EXPECT_EQ(w.status(), 200);
  EXPECT_NE(w.body().find("<a href=\"assets/\">assets/</a>"), std::string::npos);
}

// Only files are stored. A folder exists when some file name starts with it followed by a slash.
TEST(WebFS, FoldersAreImpliedByNames) {
  auto fs = tree();
  EXPECT_TRUE(fs->isDir("."));
  EXPECT_TRUE(fs->isDir("web"));
  // A trailing slash on a folder name is accepted.
  EXPECT_TRUE(fs->isDir("web/dist/assets/"));
  EXPECT_FALSE(fs->isDir("web/dist/sw.js"));
  // web/dis is a prefix of web/dist but not a whole name part, so it is not a folder.
  EXPECT_FALSE(fs->isDir("web/dis"));
  EXPECT_EQ(fs->file("web/dist/sw.js"), kWorker);
  // file() on a folder yields no bytes.
  EXPECT_FALSE(fs->file("web/dist/assets"));
  // Entries are sorted, folders end with a slash, and each folder appears once however many files
  // lie below it.
  EXPECT_EQ(fs->list("web/dist"),
            (std::vector<std::string>{"api/", "assets/", "docs/", "favicon.svg", "index.html",
                                      "notes/", "sw.js"}));
  // "." names the root, whose only entry here is web/.
  EXPECT_EQ(fs->list("."), (std::vector<std::string>{"web/"}));
  EXPECT_TRUE(fs->list("web/dist/sw.js").empty());
}

TEST(WebFS, OfflineAvailableNeedsTheAssetsFolder) {
  const std::string bytes = "x";
  struct Case {
    std::vector<std::string> names;
    bool want;
  };
  // A file at any depth below web/dist/assets makes the folder exist. A file named
  // web/dist/assets, a name that only shares the prefix web/distassets, and an empty tree all give
  // false.
  const Case cases[] = {
      {{"web/dist/index.html", "web/dist/assets/a.js"}, true},
      {{"web/dist/assets/deep/a.js"}, true},
      {{"web/dist/index.html"}, false},
      {{"web/dist/assets"}, false},  // a file, not a folder
      {{"web/distassets/a.js"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string_view> files;
    for (const auto& n : c.names) files[n] = bytes;
    WebFS fs(files);
    EXPECT_EQ(offlineAvailable(&fs), c.want) << ::testing::PrintToString(c.names);
  }
  EXPECT_FALSE(offlineAvailable(nullptr));
}

}  // namespace
}  // namespace tovra::bundle
