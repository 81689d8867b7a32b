/*
 * Tests for the HTTP helper library: the header map, the cancellation signal, error, redirect and
 * JSON responses, text helpers for white space, comma lists and ASCII case folding, and URL path
 * cleaning, escaping, query parsing and request-target parsing. Responses are written into
 * testing::Recorder, which exposes the status, headers and body for checking. Most tests are
 * tables that run each case through the function under test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "http/http.h"
#include "http/json.h"
#include "http/text.h"
#include "http/url.h"
#include "recorder.h"

namespace tovra::http {
namespace {

// get returns the first value of a repeated name, set replaces every value of that name, and get
// on a missing name returns "".
TEST(Headers, NamesAreCaseInsensitiveAndRepeatable) {
  Headers h;
  h.add("Set-Cookie", "a=1");
  h.add("set-cookie", "b=2");
  h.add("Content-Type", "text/plain");
  EXPECT_EQ(h.get("SET-COOKIE"), "a=1");
  EXPECT_EQ(h.values("Set-Cookie"), (std::vector<std::string>{"a=1", "b=2"}));
  h.set("SET-cookie", "c=3");
  EXPECT_EQ(h.values("set-cookie"), (std::vector<std::string>{"c=3"}));
  h.del("content-type");
  EXPECT_FALSE(h.has("Content-Type"));
  EXPECT_EQ(h.get("Missing"), "");
}

// cancel() is called twice, yet the callback must run only once. waitFor reports true once
// cancelled and false when the timeout passes first.
TEST(CancelSignal, RunsCallbacksOnceAndWakesWaiters) {
  CancelSignal s;
  int calls = 0;
  s.onCancel([&] { ++calls; });
  std::atomic<bool> woke = false;
  // Whether the thread starts waiting before or after cancel() runs, waitFor must return true.
  std::thread waiter([&] { woke = s.waitFor(std::chrono::seconds(10)); });
  s.cancel();
  s.cancel();
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(calls, 1);
  // A callback registered late runs at once.
  s.onCancel([&] { ++calls; });
  EXPECT_EQ(calls, 2);
  CancelSignal idle;
  EXPECT_FALSE(idle.waitFor(std::chrono::milliseconds(1)));
}

TEST(Error, WritesPlainTextWithNosniffAndLineFeed) {
  testing::Recorder w;
  // The preset Content-Length of 99 must be removed, since the real body is 19 bytes.
  w.header().set("Content-Length", "99");
  error(w, "invalid server URL", 400);
  EXPECT_EQ(w.status(), 400);
  EXPECT_EQ(w.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(w.header("X-Content-Type-Options"), "nosniff");
  EXPECT_FALSE(w.headers().has("Content-Length"));
  EXPECT_EQ(w.body(), "invalid server URL\n");
}

TEST(StatusText, KnownAndUnknown) {
  EXPECT_EQ(statusText(206), "Partial Content");
  EXPECT_EQ(statusText(416), "Requested Range Not Satisfiable");
  // An unknown code yields an empty string, not an error.
  EXPECT_EQ(statusText(799), "");
}

TEST(Text, TrimSpaceDropsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string_view in, want;
  };
  // Leading and trailing Unicode white space is dropped, including multi-byte characters. Inner
  // spaces and non-space characters stay.
  const Case cases[] = {
      {" \t\r\nx.example\v\f", "x.example"},
      {"\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000\ufeff\u0085x", "x"},
      {"x\u00a0", "x"},
      {"x\u200b", "x\u200b"},              // a zero-width space is not white space
      {"\u00e9x\u00e9", "\u00e9x\u00e9"},  // nor a letter that shares a lead byte
      {"x\xe2\x80", "x\xe2\x80"},          // a cut sequence stays as it is
      {"a \u00a0b", "a \u00a0b"},
      {"\u3000 \u00a0", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(http::trimSpace(c.in), c.want) << c.in;
  EXPECT_TRUE(http::containsSpace("a\u00a0b"));
  EXPECT_FALSE(http::containsSpace("a\u200bb"));
}

TEST(Text, ListsAndCase) {
  // Items are split on commas, trimmed and compared without case. Only whole items match, so
  // "upgraded" does not match "upgrade".
  EXPECT_TRUE(http::listHasToken("keep-alive, Upgrade ,  ", "upgrade"));
  EXPECT_FALSE(http::listHasToken("keep-alive,upgraded", "upgrade"));
  EXPECT_TRUE(http::startsWithFold("HTTPS://x", "https://"));
  EXPECT_FALSE(http::startsWithFold("http", "https"));
  EXPECT_EQ(http::toLower("Tovra-APP"), "tovra-app");
  // Every trailing slash is removed, not just one.
  EXPECT_EQ(http::trimTrailingSlashes("https://x///"), "https://x");
}

TEST(Text, EqualFoldFoldsLettersOnly) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // Pairs of bytes 0x20 apart are the two cases of a letter, or two different signs.
  const Case cases[] = {
      {"Content-Length", "content-LENGTH", true},
      {"", "", true},
      {"a", "ab", false},
      {"@", "`", false},
      {"[", "{", false},
      {"]", "}", false},
      {"^", "~", false},
      {"\x80", "\xa0", false},
      {"\xc9", "\xe9", false},  // Latin-1 letters are no ASCII letters
      {"zZ", "Zz", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(http::equalFold(c.a, c.b), c.equal) << c.a << " / " << c.b;
    // Both argument orders are checked, so equalFold must be symmetric.
    EXPECT_EQ(http::equalFold(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  // An empty token is never found, even in a list made only of empty items.
  EXPECT_FALSE(http::listHasToken("", ""));
  EXPECT_FALSE(http::listHasToken(" , ,", ""));
}

TEST(Url, CleanNameAndCleanPath) {
  struct Case {
    std::string_view in, name, path;
  };
  // cleanName keeps relative names, giving "." for empty input and keeping ".." above the start.
  // cleanPath always starts with "/", drops ".." above the root, and keeps a trailing slash from
  // the input unless the result is "/".
  const Case cases[] = {
      {"", ".", "/"},
      {"/", "/", "/"},
      {"a/b/", "a/b", "/a/b/"},
      {"//x", "/x", "/x"},
      {"/a/./b", "/a/b", "/a/b"},
      {"/a/../../b", "/b", "/b"},
      {"../a", "../a", "/a"},
      {"a/../..", "..", "/"},
      {"/a//b/./", "/a/b", "/a/b/"},
      {"/.", "/", "/"},
      {"/..", "/", "/"},
      {"a/b/../c/.", "a/c", "/a/c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleanName(c.in), c.name) << c.in;
    EXPECT_EQ(cleanPath(c.in), c.path) << c.in;
  }
}

TEST(Url, UnescapeAndEscape) {
  // Without the second argument "+" stays literal. With true it becomes a space, while %2B still
  // gives "+". Hex digits match in either case.
  EXPECT_EQ(unescape("/a%20b+c").value(), "/a b+c");
  EXPECT_EQ(unescape("a+b%2B", true).value(), "a b+");
  EXPECT_EQ(unescape("%2e%2E").value(), "..");
  for (std::string_view bad : {"%", "%4", "%zz", "a%g0"}) EXPECT_FALSE(unescape(bad)) << bad;
  // queryEscape turns a space into "+", encodes "/", "&", "=" and each UTF-8 byte, and keeps "~".
  // pathEscape keeps "/" and ";" but encodes the space, "?" and "#".
  EXPECT_EQ(queryEscape("a b&c=d/é~"), "a+b%26c%3Dd%2F%C3%A9~");
  EXPECT_EQ(pathEscape("/a b/c?d#e;f"), "/a%20b/c%3Fd%23e;f");
}

TEST(Url, ParseQueryTakesPairsInOrderAndReportsProblems) {
  struct Case {
    std::string_view raw;
    std::vector<Values::Entry> pairs;
    bool error;
  };
  // Pairs keep their order and repeats, and empty segments are skipped. A name without "=" gets
  // "". A pair with ";" or a bad escape is dropped and sets error, while later pairs still parse.
  const Case cases[] = {
      {"", {}, false},
      {"a=1&b=x+y&a=2", {{"a", "1"}, {"b", "x y"}, {"a", "2"}}, false},
      {"server_url=&offline", {{"server_url", ""}, {"offline", ""}}, false},
      {"&&a=%26&", {{"a", "&"}}, false},
      {"a=1;b=2&c=3", {{"c", "3"}}, true},
      {"a=%zz&b=2", {{"b", "2"}}, true},
      {"%g=1&b=2", {{"b", "2"}}, true},
  };
  for (const auto& c : cases) {
    ParsedQuery q = parseQuery(c.raw);
    EXPECT_EQ(q.values.entries(), c.pairs) << c.raw;
    EXPECT_EQ(!q.error.empty(), c.error) << c.raw;
  }
  ParsedQuery q = parseQuery("offline=1&offline=0");
  // get returns the first value, and "" for a missing name, so has is what tells missing apart
  // from empty.
  EXPECT_EQ(q.values.get("offline"), "1");  // the first value counts
  EXPECT_TRUE(q.values.has("offline"));
  EXPECT_FALSE(q.values.has("server_url"));
  EXPECT_EQ(q.values.get("server_url"), "");
}

TEST(Url, ParseQueryRefusesTooManyParameters) {
  std::string raw = "a=1";
  // This builds exactly kMaxQueryParams pairs. One more makes the parse keep no pairs at all and
  // report an error.
  for (std::size_t i = 1; i < kMaxQueryParams; ++i) raw += "&a=1";
  EXPECT_EQ(parseQuery(raw).values.size(), kMaxQueryParams);
  raw += "&a=1";
  ParsedQuery q = parseQuery(raw);
  EXPECT_EQ(q.values.size(), 0u);
  EXPECT_FALSE(q.error.empty());
}

TEST(Url, EncodeSortsNamesAndKeepsRepeatOrder) {
  Values v;
  v.add("b", "2 3");
  v.add("a", "z");
  v.add("b", "1");
  // Names are sorted, the values of a repeated name keep insertion order, and spaces become "+".
  EXPECT_EQ(v.encode(), "a=z&b=2+3&b=1");
}

TEST(Url, ParseTarget) {
  // path is decoded, while rawPath and rawQuery stay as sent. A bad escape in the query does not
  // fail the parse, but one in the path does.
  auto u = parseTarget("/a%20b/c?x=1&y=%zz");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->path, "/a b/c");
  EXPECT_EQ(u->rawPath, "/a%20b/c");
  EXPECT_EQ(u->rawQuery, "x=1&y=%zz");
  // An absolute-form target drops the scheme and host from path.
  auto abs = parseTarget("http://127.0.0.1:8080/p?q");
  ASSERT_TRUE(abs);
  EXPECT_EQ(abs->path, "/p");
  EXPECT_EQ(abs->rawQuery, "q");
  EXPECT_FALSE(parseTarget("/bad%zz"));
}

TEST(Redirect, GetGetsALinkOtherMethodsNoBody) {
  testing::Recorder get;
  // A GET gets a Location header and a short HTML link body. A POST gets the status but no body
  // and no Content-Type.
  redirect(get, testing::request("GET", "//x?q=1"), "/x?q=1", 301);
  EXPECT_EQ(get.status(), 301);
  EXPECT_EQ(get.header("Location"), "/x?q=1");
  EXPECT_EQ(get.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(get.body(), "<a href=\"/x?q=1\">Moved Permanently</a>.\n");

  testing::Recorder post;
  redirect(post, testing::request("POST", "//x"), "/x", 301);
  EXPECT_EQ(post.status(), 301);
  EXPECT_EQ(post.body(), "");
  EXPECT_FALSE(post.headers().has("Content-Type"));
}

TEST(Json, CompactSortedAndHtmlSafe) {
  nlohmann::json v = {{"zeta", 1}, {"alpha", "<a href=\"x\">&</a>"}, {"mid", {true, nullptr}}};
  EXPECT_EQ(
      jsonText(v),
      R"({"alpha":"\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e","mid":[true,null],"zeta":1})");
  EXPECT_EQ(jsonText(std::string("line\u2028sep é")), R"("line\u2028sep é")");
  EXPECT_EQ(jsonText(std::string("bad \xff byte")), "\"bad \xEF\xBF\xBD byte\"");

  testing::Recorder w;
  // writeJSON sets the given status and application/json, and ends the body with a newline.
  writeJSON(w, {{"ok", true}}, 201);
  EXPECT_EQ(w.status(), 201);
  EXPECT_EQ(w.header("Content-Type"), "application/json");
  EXPECT_EQ(w.body(), "{\"ok\":true}\n");
}

}  // namespace
}  // namespace tovra::http
