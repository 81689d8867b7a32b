// The reverse proxy of server mode, driven directly against a local upstream on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>

#include <curl/curl.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <regex>
#include <thread>

#include "host/serve/listener.h"
#include "http/curl_api.h"
#include "http/url.h"
#include "proxy.h"
#include "proxy/client.h"
#include "proxy/rules.h"
#include "proxy/target.h"
#include "recorder.h"
#include "upstream.h"

namespace tovra {
namespace {

using namespace std::chrono_literals;
using testing::Conn;
using testing::Received;
using testing::Upstream;
using Fields = std::vector<std::pair<std::string, std::string>>;

http::Handler proxyTo(const std::string& target) {
  auto h = newProxy(target);
  if (!h) ADD_FAILURE() << "newProxy(" << target << "): " << h.error();
  return h ? *h : http::Handler([](http::ResponseWriter&, const http::Request&) {});
}

// An upstream that answers every request 200 and keeps what it received.
struct Echo {
  std::mutex mu;
  std::vector<Received> seen;
  Upstream upstream{[this](const Received& r, Conn& c) {
    {
      std::lock_guard lock(mu);
      seen.push_back(r);
    }
    const std::string body = "echo " + r.target;
    if (r.method == "HEAD") {
      c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    } else {
      c.write(testing::response(200, {{"Content-Type", "text/plain"}}, body));
    }
  }};

  Received last() {
    std::lock_guard lock(mu);
    return seen.empty() ? Received{} : seen.back();
  }
};

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// --- the rewriting rules ---

TEST(ProxyRules, OutgoingURLJoinsPathsAndQueries) {
  struct Case {
    std::string target, request, want;
  };
  std::vector<Case> cases = {
      {"http://h:1/base", "/api/health", "http://h:1/base/api/health"},
      {"http://h:1", "/api/x?a=1", "http://h:1/api/x?a=1"},
      {"http://h:1/base", "/", "http://h:1/base/"},
      {"http://h:1/base/", "/x", "http://h:1/base/x"},
      {"http://h:1/base?k=v", "/x?a=1", "http://h:1/base/x?k=v&a=1"},
      {"http://h:1/base?k=v", "/x", "http://h:1/base/x?k=v"},
      {"https://h/a%2Fb", "/c%2Fd/e%20f", "https://h/a%2Fb/c%2Fd/e%20f"},
      {"http://[::1]:8080/base", "/x", "http://[::1]:8080/base/x"},
      {"http://h", "/x?b=2&a=1", "http://h/x?b=2&a=1"},  // passed on as it is
      {"http://h", "/x?b=2;c=3&a=1", "http://h/x?a=1"},  // rebuilt
  };
  for (const auto& c : cases) {
    auto target = proxy::parseTarget(c.target);
    ASSERT_TRUE(target) << c.target << ": " << target.error();
    auto url = http::parseTarget(c.request);
    ASSERT_TRUE(url) << c.request;
    EXPECT_EQ(proxy::outgoingURL(*target, *url), c.want) << c.target << " + " << c.request;
  }
}

TEST(ProxyRules, QueryIsRebuiltOnlyWhenItMustBe) {
  std::string many;
  for (int i = 0; i < 10000; ++i) many += (i ? "&p" : "p") + std::to_string(i) + "=1";
  struct Case {
    std::string in, want;
  };
  std::vector<Case> cases = {
      {"", ""},
      {"b=2&a=1&b=1", "b=2&a=1&b=1"},           // untouched, order kept
      {"q=a+b%20c&flag", "q=a+b%20c&flag"},     // valid escapes pass as they are
      {"a=1;b=2&c=3", "c=3"},                   // the pair with a semicolon is dropped
      {"b=1&a=%zz&a=2", "a=2&b=1"},             // malformed escape dropped, sorted by name
      {"z=%4", ""},                             // escape cut short at the end
      {"n=a b&m=%7e&o=x;y&k", "k=&m=~&n=a+b"},  // re-encoded
      {many, many},                             // exactly the limit: as it is
      {many + "&one=more", ""},                 // past the limit no pair is taken
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proxy::cleanQuery(c.in), c.want) << c.in.substr(0, 40);
  }
}

TEST(ProxyRules, TargetsThatDoNotParseAreErrors) {
  for (std::string bad : {"", "example.com", "localhost:8080", "http://", "ftp://example.com",
                          "http://example.com:99999", "http://exa mple.com", "file:///etc"}) {
    auto t = proxy::parseTarget(bad);
    EXPECT_FALSE(t) << bad;
    auto h = newProxy(bad);
    ASSERT_FALSE(h) << bad;
    EXPECT_THAT(h.error(), ::testing::HasSubstr("invalid server URL")) << bad;
  }
  auto t = proxy::parseTarget("HTTPS://user:secret@Example.com:8443/base?k=v");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->scheme, "https");
  EXPECT_EQ(t->authority, "Example.com:8443");  // credentials are never forwarded
  EXPECT_EQ(t->rawPath, "/base");
  EXPECT_EQ(t->rawQuery, "k=v");
  // The error text leaves the address out: it may hold a password.
  auto bad = newProxy("http://user:secret@exa mple.com");
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error(), ::testing::Not(::testing::HasSubstr("secret")));
}

TEST(ProxyRules, FieldNamesOfTheAnswerTakeTheirCanonicalCase) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"content-type", "Content-Type"},
      {"X-ABC-def", "X-Abc-Def"},
      {"etag", "Etag"},
      {"", ""},
      // Not a token: left exactly as it came, not cased up to the byte that is not.
      {"x-bad name", "x-bad name"},
      {"set-cookie\xe9", "set-cookie\xe9"},
  };
  for (const auto& c : cases) EXPECT_EQ(proxy::canonicalHeaderKey(c.in), c.want) << c.in;
}

TEST(ProxyRules, ProxySettingsFromEnvironment) {
  ScopedEnv lower("http_proxy", nullptr);
  ScopedEnv cgi("REQUEST_METHOD", nullptr);
  ScopedEnv upper("HTTP_PROXY", "http://proxy.test:3128");
  auto remote = *proxy::parseTarget("http://tovra.test");
  auto tls = *proxy::parseTarget("https://tovra.test");

  EXPECT_EQ(proxy::proxySettingsFromEnv(remote).proxy, "http://proxy.test:3128");
  EXPECT_FALSE(proxy::proxySettingsFromEnv(tls).proxy);  // libcurl reads HTTPS_PROXY itself
  for (std::string loop : {"http://127.0.0.1:8080", "http://localhost", "http://[::1]:1"}) {
    auto s = proxy::proxySettingsFromEnv(*proxy::parseTarget(loop));
    EXPECT_TRUE(s.bypassAll) << loop;
    EXPECT_FALSE(s.proxy) << loop;
  }
  {
    ScopedEnv inCGI("REQUEST_METHOD", "GET");  // HTTP_PROXY may come from a request header
    EXPECT_FALSE(proxy::proxySettingsFromEnv(remote).proxy);
  }
  {
    ScopedEnv own("http_proxy", "http://other.test:1");  // libcurl's own choice stands
    EXPECT_FALSE(proxy::proxySettingsFromEnv(remote).proxy);
  }
}

// --- over real sockets ---

TEST(Proxy, ForwardsUnderTheTargetPathWithTheServersHost) {
  Echo echo;
  auto proxy = proxyTo(echo.upstream.url() + "/base");
  testing::Recorder w;
  auto r = testing::request("GET", "/api/health?x=1");
  r.host = "app";
  r.headers.set("Host", "app");
  proxy(w, r);

  EXPECT_EQ(w.status(), 200);
  EXPECT_EQ(w.body(), "echo /base/api/health?x=1");
  EXPECT_EQ(w.header("Content-Type"), "text/plain");
  auto got = echo.last();
  EXPECT_EQ(got.target, "/base/api/health?x=1");
  EXPECT_EQ(got.values("Host"), std::vector<std::string>{echo.upstream.authority()});
}

TEST(Proxy, RequestHeaderRules) {
  struct Case {
    std::string name;
    Fields in;
    Fields want;                    // must arrive with exactly these values
    std::vector<std::string> gone;  // must not arrive
  };
  std::vector<Case> cases = {
      {"hop-by-hop, also those named in Connection",
       {{"Connection", "keep-alive, X-Private"},
        {"X-Private", "1"},
        {"Keep-Alive", "timeout=5"},
        {"Proxy-Connection", "keep-alive"},
        {"Proxy-Authorization", "Basic eA=="},
        {"Upgrade", "h2c"},
        {"Trailer", "X-T"},
        {"X-Other", "kept"}},
       {{"X-Other", "kept"}},
       {"Connection", "X-Private", "Keep-Alive", "Proxy-Connection", "Proxy-Authorization",
        "Upgrade", "Trailer"}},
      {"forwarding fields removed, none added",
       {{"X-Forwarded-For", "10.0.0.1"},
        {"X-Forwarded-Host", "app"},
        {"X-Forwarded-Proto", "https"},
        {"Forwarded", "for=10.0.0.1"}},
       {},
       {"X-Forwarded-For", "X-Forwarded-Host", "X-Forwarded-Proto", "Forwarded", "Via"}},
      {"Te kept only as trailers", {{"Te", "deflate, trailers"}}, {{"Te", "trailers"}}, {}},
      {"Te without trailers", {{"Te", "deflate"}}, {}, {"Te"}},
      {"no User-Agent or Accept of our own", {}, {}, {"User-Agent", "Accept", "Expect"}},
      {"the page's own fields pass",
       {{"User-Agent", "page/1"},
        {"Accept", "text/html"},
        {"Authorization", "Bearer t"},
        {"Cookie", "a=1"},
        {"X-Empty", ""}},
       {{"User-Agent", "page/1"},
        {"Accept", "text/html"},
        {"Authorization", "Bearer t"},
        {"Cookie", "a=1"},
        {"X-Empty", ""}},
       {}},
      {"a value that would split the request is dropped",
       {{"X-Split", "a\r\nX-Injected: 1"}},
       {},
       {"X-Split", "X-Injected"}},
  };
  Echo echo;
  auto proxy = proxyTo(echo.upstream.url());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::Recorder w;
    auto r = testing::request("GET", "/h");
    for (const auto& [n, v] : c.in) r.headers.add(n, v);
    proxy(w, r);
    ASSERT_EQ(w.status(), 200);
    auto got = echo.last();
    for (const auto& [n, v] : c.want) EXPECT_EQ(got.values(n), std::vector<std::string>{v}) << n;
    for (const auto& n : c.gone) EXPECT_FALSE(got.has(n)) << n << ": " << got.get(n);
  }
}

TEST(Proxy, AnswerPassesBackLessItsHopByHopFields) {
  Upstream up([](const Received&, Conn& c) {
    c.write(testing::response(404,
                              {{"Connection", "X-Hop"},
                               {"X-Hop", "1"},
                               {"Keep-Alive", "timeout=5"},
                               {"Set-Cookie", "a=1"},
                               {"Set-Cookie", "b=2"},
                               {"X-Kept", "yes"}},
                              "missing"));
    c.closeAfter();
  });
  auto proxy = proxyTo(up.url());
  testing::Recorder w;
  proxy(w, testing::request("GET", "/x"));
  EXPECT_EQ(w.status(), 404);
  EXPECT_EQ(w.body(), "missing");
  auto h = w.headers();
  EXPECT_EQ(h.values("Set-Cookie"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(h.get("X-Kept"), "yes");
  for (auto gone : {"Connection", "X-Hop", "Keep-Alive"}) EXPECT_FALSE(h.has(gone)) << gone;
}

TEST(Proxy, RedirectsAndCompressedBodiesPassUnchanged) {
  const std::string gzipped("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x01\x00", 12);
  Upstream up([&](const Received& r, Conn& c) {
    if (r.target == "/moved") {
      c.write(testing::response(302, {{"Location", "/elsewhere"}}, ""));
    } else {
      c.write(testing::response(200, {{"Content-Encoding", "gzip"}}, gzipped));
    }
  });
  auto proxy = proxyTo(up.url());
  testing::Recorder moved;
  proxy(moved, testing::request("GET", "/moved"));
  EXPECT_EQ(moved.status(), 302);
  EXPECT_EQ(moved.header("Location"), "/elsewhere");
  EXPECT_EQ(up.requests(), 1);  // not followed

  testing::Recorder zipped;
  auto r = testing::request("GET", "/z");
  r.headers.set("Accept-Encoding", "gzip");
  proxy(zipped, r);
  EXPECT_EQ(zipped.header("Content-Encoding"), "gzip");
  EXPECT_EQ(zipped.body(), gzipped);  // not decompressed
}

// A body whose length is not announced: the proxy has to send it chunked.
class PiecesBody : public http::BodyReader {
 public:
  explicit PiecesBody(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
  std::size_t read(char* buf, std::size_t n) override {
    if (next_ == pieces_.size()) return 0;
    auto& p = pieces_[next_];
    std::size_t k = std::min(n, p.size() - pos_);
    p.copy(buf, k, pos_);
    pos_ += k;
    if (pos_ == p.size()) ++next_, pos_ = 0;
    return k;
  }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0, pos_ = 0;
};

// Each case is followed by a plain GET on the same pooled handle and connection, which must
// carry nothing of the request before it (method, body, framing).
TEST(Proxy, MethodAndBodyPassUnchanged) {
  struct Case {
    std::string method, body;
    bool chunked;
    std::string wantLength;  // Content-Length the upstream sees; empty: none
  };
  std::vector<Case> cases = {
      {"POST", R"({"text":"hi"})", false, "13"},
      {"PATCH", "x=1", false, "3"},
      {"PUT", "first,second,third", true, ""},
      {"POST", "", false, "0"},
      {"DELETE", "", false, ""},
      {"GET", "", false, ""},
      {"OPTIONS", "", false, ""},
      {"HEAD", "", false, ""},
  };
  Echo echo;
  auto proxy = proxyTo(echo.upstream.url());
  auto plainGetFollows = [&] {
    testing::Recorder w;
    proxy(w, testing::request("GET", "/after"));
    EXPECT_EQ(w.status(), 200);
    EXPECT_EQ(w.body(), "echo /after");
    auto got = echo.last();
    EXPECT_EQ(got.method, "GET");
    EXPECT_EQ(got.body, "");
    EXPECT_FALSE(got.has("Content-Length"));
    EXPECT_FALSE(got.has("Transfer-Encoding"));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.body);
    testing::Recorder w;
    auto r = testing::request(c.method, "/m");
    if (c.chunked) {
      r.headers.set("Transfer-Encoding", "chunked");
      r.body = std::make_shared<PiecesBody>(std::vector<std::string>{"first,", "second,", "third"});
    } else if (!c.body.empty() || c.wantLength == "0") {
      r.headers.set("Content-Length", std::to_string(c.body.size()));
      r.body = std::make_shared<http::StringBody>(c.body);
    }
    proxy(w, r);
    ASSERT_EQ(w.status(), 200);
    auto got = echo.last();
    EXPECT_EQ(got.method, c.method);
    EXPECT_EQ(got.body, c.body);
    EXPECT_EQ(got.get("Content-Length"), c.wantLength);
    EXPECT_EQ(got.has("Transfer-Encoding"), c.chunked);
    EXPECT_FALSE(got.has("Expect")) << "libcurl's own 100-continue";
    EXPECT_EQ(w.body(), c.method == "HEAD" ? "" : "echo /m");
    plainGetFollows();
  }
  EXPECT_EQ(echo.upstream.connections(), 1);
}

TEST(Proxy, HeadGetsTheHeadAlone) {
  Upstream up([](const Received& r, Conn& c) {
    EXPECT_EQ(r.method, "HEAD");
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 1234\r\nContent-Type: text/html\r\n\r\n");
  });
  auto proxy = proxyTo(up.url());
  testing::Recorder w;
  proxy(w, testing::request("HEAD", "/index.html"));
  EXPECT_EQ(w.status(), 200);
  EXPECT_EQ(w.header("Content-Length"), "1234");
  EXPECT_EQ(w.body(), "");
}

TEST(Proxy, EventStreamReachesThePageEventByEvent) {
  constexpr int kEvents = 4;
  auto event = [](int i) { return "data: {\"n\":" + std::to_string(i) + "}\n\n"; };
  testing::TimedRecorder w;
  // The server writes the next event only once the page holds the last one: a proxy that
  // buffered the stream would leave the gate shut until it timed out.
  std::array<std::atomic<bool>, kEvents> reachedPage{};
  Upstream up([&](const Received&, Conn& c) {
    c.write(
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
        "Transfer-Encoding: chunked\r\n\r\n");
    for (int i = 0; i < kEvents; ++i) {
      c.write(testing::chunk(event(i)));
      reachedPage[i] = w.waitForBody(event(i), 10s);
    }
    c.write("0\r\n\r\n");
  });
  auto proxy = proxyTo(up.url());
  proxy(w, testing::request("GET", "/api/events"));

  EXPECT_EQ(w.status(), 200);
  EXPECT_EQ(w.headers().get("Content-Type"), "text/event-stream");
  for (int i = 0; i < kEvents; ++i) {
    EXPECT_TRUE(reachedPage[i]) << "event " << i << " waited for the next one";
  }
  auto pieces = w.pieces();
  ASSERT_EQ(pieces.size(), static_cast<std::size_t>(kEvents));
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(pieces[i].bytes, event(i));
  EXPECT_GE(w.flushes(), kEvents + 1);  // the head and every event
}

TEST(Proxy, TrailersPassBack) {
  Upstream up([](const Received&, Conn& c) {
    c.write("HTTP/1.1 200 OK\r\nTrailer: X-Checksum\r\nTransfer-Encoding: chunked\r\n\r\n" +
            testing::chunk("payload") + "0\r\nX-Checksum: abc123\r\n\r\n");
  });
  auto proxy = proxyTo(up.url());
  testing::TimedRecorder w;
  auto r = testing::request("GET", "/t");
  r.headers.set("Te", "trailers");
  proxy(w, r);
  EXPECT_EQ(w.body(), "payload");
  EXPECT_EQ(w.headers().get("Trailer"), "X-Checksum");
  EXPECT_EQ(w.trailer().get("X-Checksum"), "abc123");
}

std::uint64_t fnv1a(std::string_view s, std::uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Produces a large body in pieces. Halfway it waits until the upstream has seen some of it: a
// proxy that read the whole body before sending would keep it waiting forever.
class GatedBody : public http::BodyReader {
 public:
  GatedBody(std::size_t size, std::function<bool()> upstreamHasBytes)
      : size_(size), upstreamHasBytes_(std::move(upstreamHasBytes)) {}

  std::size_t read(char* buf, std::size_t n) override {
    if (pos_ == size_) return 0;
    if (pos_ >= size_ / 2 && !gateDone_) {
      auto deadline = testing::Clock::now() + 10s;
      while (!upstreamHasBytes_() && testing::Clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
      gatePassed_ = upstreamHasBytes_();
      gateDone_ = true;
    }
    std::size_t k = std::min({n, size_ - pos_, std::size_t{64 * 1024}});
    for (std::size_t i = 0; i < k; ++i) buf[i] = byteAt(pos_ + i);
    hash_ = fnv1a(std::string_view(buf, k), hash_);
    pos_ += k;
    return k;
  }
  static char byteAt(std::size_t i) { return static_cast<char>((i * 2654435761u) >> 13); }
  bool gatePassed() const { return gatePassed_; }
  std::uint64_t hash() const { return hash_; }

 private:
  std::size_t size_, pos_ = 0;
  std::function<bool()> upstreamHasBytes_;
  bool gateDone_ = false, gatePassed_ = false;
  std::uint64_t hash_ = 1469598103934665603ull;
};

TEST(Proxy, LargeUploadIsStreamedThrough) {
  const std::size_t kSize = 25u << 20;
  Upstream up([](const Received& r, Conn& c) {
    c.write(testing::response(200, {},
                              std::to_string(r.body.size()) + " " + std::to_string(fnv1a(r.body))));
  });
  auto proxy = proxyTo(up.url());
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with Content-Length");
    std::size_t before = up.bodyBytesSeen();
    auto body = std::make_shared<GatedBody>(
        kSize, [&] { return up.bodyBytesSeen() - before >= (1u << 20); });
    auto r = testing::request("POST", "/api/files");
    r.headers.set(chunked ? "Transfer-Encoding" : "Content-Length",
                  chunked ? "chunked" : std::to_string(kSize));
    r.body = body;
    testing::Recorder w;
    proxy(w, r);
    EXPECT_TRUE(body->gatePassed()) << "the body was not streamed";
    EXPECT_EQ(w.status(), 200);
    EXPECT_EQ(w.body(), std::to_string(kSize) + " " + std::to_string(body->hash()));
  }
}

TEST(Proxy, FailureBeforeTheHeadAnswers502AndLogsOneLine) {
  // A port that is bound but not listening refuses connections, and no other test can take it.
  testing::asio::io_context io;
  testing::tcp::acceptor closed(io);
  closed.open(testing::tcp::v4());
  closed.bind({testing::asio::ip::make_address("127.0.0.1"), 0});
  Echo echo;
  struct Case {
    std::string name, target, method;
  };
  std::vector<Case> cases = {
      {"server down", "http://127.0.0.1:" + std::to_string(closed.local_endpoint().port()), "GET"},
      {"method that would rewrite the request line", echo.upstream.url(),
       "GET /admin HTTP/1.1\r\nX:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto proxy = proxyTo(c.target);
    testing::Recorder w;
    ::testing::internal::CaptureStderr();
    proxy(w, testing::request(c.method, "/api/health"));
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.status(), 502);
    EXPECT_EQ(w.body(), "");
    EXPECT_TRUE(std::regex_match(
        log, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} http: proxy error: [^\n]+\n)")))
        << log;
  }
  EXPECT_EQ(echo.upstream.connections(), 0);
}

// Sends one request (with Connection: close) to 127.0.0.1:port and reads until the server closes
// the connection or 10 s pass.
std::string exchangeRaw(std::uint16_t port, std::string_view request) {
  testing::asio::io_context io;
  testing::tcp::socket s(io);
  s.connect({testing::asio::ip::make_address("127.0.0.1"), port});
  testing::asio::write(s, testing::asio::buffer(request.data(), request.size()));
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{s.native_handle(), POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, std::size_t(n));
  }
  return got;
}

// The upstream fails in the middle of the body: the answer ends where it stands and is broken
// off, so that neither the page nor a client of tovra-serve takes the part for the whole (a
// chunked answer must not get its final chunk). An answer that arrives whole is not broken off.
TEST(Proxy, FailureWhileCopyingTheBodyBreaksTheAnswerOff) {
  struct Case {
    std::string name, upstream;
    bool complete;
    std::string framing;  // a field of tovra-serve's answer on the wire
    std::string wireEnd;  // how that answer ends
  };
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const Case cases[] = {
      {"Content-Length answer ninety bytes short",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nthe first ten", false,
       "\r\nContent-Length: 100\r\n", "\r\n\r\nthe first ten"},
      {"chunked answer without its last chunk", chunked + testing::chunk("the first ten"), false,
       "\r\nTransfer-Encoding: chunked\r\n", "\r\nd\r\nthe first ten\r\n"},
      {"chunked answer cut inside a chunk", chunked + "20\r\nthe first ten", false,
       "\r\nTransfer-Encoding: chunked\r\n", "\r\nd\r\nthe first ten\r\n"},
      {"whole chunked answer", chunked + testing::chunk("the first ten") + "0\r\n\r\n", true,
       "\r\nTransfer-Encoding: chunked\r\n", "\r\nd\r\nthe first ten\r\n0\r\n\r\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Upstream up([&](const Received&, Conn& c) {
      c.write(k.upstream);
      c.closeAfter();
    });
    auto proxy = proxyTo(up.url());

    testing::Recorder w;
    ::testing::internal::CaptureStderr();
    proxy(w, testing::request("GET", "/cut"));
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.status(), 200);
    EXPECT_EQ(w.body(), "the first ten");
    EXPECT_EQ(w.aborted(), !k.complete);
    EXPECT_EQ(log, "");

    auto shell = host::serve::Listener::start(0, proxy);
    ASSERT_TRUE(shell);
    const std::string host = "127.0.0.1:" + std::to_string((*shell)->port());
    std::string got = exchangeRaw(
        (*shell)->port(), "GET /cut HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(got.starts_with("HTTP/1.1 200 OK\r\n")) << got;
    EXPECT_NE(got.find(k.framing), std::string::npos) << got;
    EXPECT_TRUE(got.ends_with(k.wireEnd)) << got;
  }
}

TEST(Proxy, UpperCaseHttpProxyIsHonoured) {
  Echo outside;  // stands in for an outside proxy; it resolves nothing itself
  ScopedEnv lower("http_proxy", nullptr);
  ScopedEnv all("ALL_PROXY", nullptr);
  ScopedEnv none("NO_PROXY", nullptr);
  ScopedEnv cgi("REQUEST_METHOD", nullptr);
  ScopedEnv upper("HTTP_PROXY", outside.upstream.url().c_str());
  auto proxy = proxyTo("http://tovra.test/base");
  testing::Recorder w;
  proxy(w, testing::request("GET", "/api/health"));
  EXPECT_EQ(w.status(), 200);
  auto got = outside.last();
  EXPECT_EQ(got.target, "http://tovra.test/base/api/health");
  EXPECT_EQ(got.get("Host"), "tovra.test");
}

TEST(Proxy, ConnectionsAreReused) {
  Echo echo;
  auto proxy = proxyTo(echo.upstream.url());
  for (int i = 0; i < 5; ++i) {
    testing::Recorder w;
    proxy(w, testing::request("GET", "/r" + std::to_string(i)));
    ASSERT_EQ(w.status(), 200);
  }
  EXPECT_EQ(echo.upstream.connections(), 1);
}

// The page leaves in the middle of an event stream, either by its cancel signal or by a write
// that fails; both close the connection to the server.
TEST(Proxy, AbandonedRequestClosesTheUpstreamConnection) {
  for (bool viaSignal : {true, false}) {
    SCOPED_TRACE(viaSignal ? "cancel signal" : "failed write");
    std::promise<bool> closed;
    std::promise<void> hungUp;
    auto afterHangUp = hungUp.get_future();
    Upstream up([&](const Received&, Conn& c) {
      c.write(
          "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n"
          "\r\n" +
          testing::chunk("data: first\n\n"));
      if (!viaSignal) {
        // The next event meets a page that has gone.
        afterHangUp.wait_for(10s);
        c.write(testing::chunk("data: second\n\n"));
      }
      closed.set_value(c.waitClosed(10s));
    });
    auto proxy = proxyTo(up.url());
    testing::TimedRecorder w;
    auto r = testing::request("GET", "/api/events");
    std::thread handler([&] { proxy(w, r); });
    ASSERT_TRUE(w.waitForBody("first", 10s));
    if (viaSignal) {
      r.cancel->cancel();
    } else {
      w.hangUp();
      hungUp.set_value();
    }
    auto result = closed.get_future();
    ASSERT_EQ(result.wait_for(15s), std::future_status::ready);
    EXPECT_TRUE(result.get()) << "the upstream connection stayed open";
    handler.join();
    EXPECT_EQ(w.status(), 200);
  }
}

TEST(ProxyConcurrent, TwoHundredRequestsAtOnce) {
  const int kRequests = 200;
  Upstream up(
      [](const Received& r, Conn& c) { c.write(testing::response(200, {}, "for " + r.target)); });
  auto proxy = proxyTo(up.url() + "/base");
  std::atomic<int> ok{0};
  std::vector<std::string> failures(kRequests);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i) {
    threads.emplace_back([&, i] {
      testing::Recorder w;
      auto path = "/n/" + std::to_string(i);
      proxy(w, testing::request("GET", path));
      if (w.status() == 200 && w.body() == "for /base" + path) {
        ++ok;
      } else {
        failures[i] = std::to_string(w.status()) + " " + w.body();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), kRequests);
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(failures[i], "") << "request " << i;
}

// --- the pool of idle handles ---

int openFileDescriptors() {
  return static_cast<int>(
      std::ranges::distance(std::filesystem::directory_iterator("/proc/self/fd")));
}

// Polls until done() holds or the timeout passes; false on timeout.
template <typename Done>
bool eventually(Done done, std::chrono::milliseconds timeout = 10s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// An upstream that holds its first answers until `held` requests are in flight at once, so that
// the proxy's pool must grow to that many handles and connections.
struct Gate {
  explicit Gate(int n) : held(n) {}
  const int held;
  std::mutex mu;
  std::condition_variable cv;
  int arrived = 0;
  Upstream upstream{[this](const Received&, Conn& c) {
    {
      std::unique_lock lock(mu);
      if (++arrived == held) cv.notify_all();
      cv.wait_for(lock, 10s, [&] { return arrived >= held; });
    }
    c.write(testing::response(200, {}, "ok"));
  }};
};

void burst(proxy::Client& client, int count) {
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&] {
      testing::Recorder w;
      client.forward(w, testing::request("GET", "/burst"));
      if (w.status() == 200) ++ok;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), count);
}

// After a burst the pool closes the handles it no longer needs by itself, with no further
// request: the surplus after the short idle time, the most recently used (warm) ones after the
// long one, and the process holds the file descriptors it held before the burst.
TEST(ProxyConcurrent, GrownPoolShrinksBackWhenIdle) {
  ASSERT_TRUE(http::loadCurl());  // its own descriptors count in the baseline
  const int kBurst = 6;
  for (std::size_t warm : {0, 1}) {
    SCOPED_TRACE("warm " + std::to_string(warm));
    Gate gate(kBurst);
    auto target = *proxy::parseTarget(gate.upstream.url());
    const int before = openFileDescriptors();
    auto client = std::make_unique<proxy::Client>(
        target, proxy::proxySettingsFromEnv(target),
        proxy::PoolTimes{.warm = warm, .idle = 50ms, .warmIdle = 1h});

    burst(*client, kBurst);
    EXPECT_EQ(gate.upstream.connections(), kBurst);
    ASSERT_TRUE(eventually([&] { return gate.upstream.openConnections() == int(warm); }))
        << gate.upstream.openConnections() << " connections still open";

    // The warm handle is still there for the next request; with none, a new one is made.
    testing::Recorder w;
    client->forward(w, testing::request("GET", "/next"));
    EXPECT_EQ(w.status(), 200);
    EXPECT_EQ(gate.upstream.connections(), warm ? kBurst : kBurst + 1);

    if (warm) client.reset();  // the warm one goes with the client
    EXPECT_TRUE(eventually([&] { return openFileDescriptors() == before; }))
        << openFileDescriptors() << " file descriptors open, " << before << " before";
  }
}

}  // namespace
}  // namespace tovra
