/*
 * Drives the loopback HTTP listener over real sockets and checks its behaviour on the wire. This
 * covers the listen-address rules, Host checking, keep-alive with pipelining, chunked streaming on
 * flush, trailers, cancelling a request whose client hangs up, streamed request bodies,
 * 100-continue and the framing of error answers. RawClient sends exact bytes and reads with
 * deadlines, so responses can be compared as text, and Outcomes lets handler threads report cancel
 * results to the test thread. Later tests put the App behind a listener, including a mode swap
 * while a forwarded stream is open. The last test forks the real serve binary and reads the
 * address it prints on stdout.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app.h"
#include "bundle/webfs.h"
#include "host/serve/listener.h"
#include "http/url.h"
#include "temp_env.h"

namespace tovra::host::serve {
namespace {

using namespace std::chrono_literals;

// A plain TCP client that sends raw bytes and reads what arrives, so the framing on the wire is
// seen exactly. "{host}" in what it sends stands for the listener's own host and port.
class RawClient {
 public:
  // The host string is built once so that send can substitute it. The connect result is only
  // stored, so each test checks connected() itself.
  explicit RawClient(std::uint16_t port) : host_("127.0.0.1:" + std::to_string(port)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { close(); }
  bool connected() const { return connected_; }
  void send(std::string_view text) {
    std::string bytes(text);
    // Every "{host}" is replaced. The search restarts from the beginning each time, which stops
    // because host_ never contains "{host}".
    for (std::size_t at; (at = bytes.find("{host}")) != std::string::npos;) {
      bytes.replace(at, 6, host_);
    }
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in the
    // test process. The ASSERT fails the test on a short send and leaves this function early.
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  // Reads until the received text contains needle, the peer closes, or 10 s pass.
  bool readUntil(std::string_view needle) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (received_.find(needle) == std::string::npos) {
      // Gives up on the deadline, a poll timeout, a close or an error; received_ keeps whatever
      // arrived before that.
      if (std::chrono::steady_clock::now() > deadline || !readSome(deadline)) return false;
    }
    return true;
  }
  // Reads until the peer closes the connection (or 10 s pass).
  void readToEnd() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // readSome does all the work; the loop ends when it returns false.
    while (readSome(deadline)) {
    }
  }
  const std::string& received() const { return received_; }
  void clear() { received_.clear(); }
  void shutdown(int how) { ::shutdown(fd_, how); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  // The remaining milliseconds are recomputed on each call, so poll never waits past the shared
  // deadline. It returns false on timeout, on poll or recv error, and on an orderly close (recv
  // returns 0).
  bool readSome(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return false;
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    received_.append(buf, std::size_t(n));
    return true;
  }

  std::string host_;
  // Reset to -1 after close, so the destructor never closes the same descriptor twice.
  int fd_ = -1;
  bool connected_ = false;
  std::string received_;
};

// Port 0 lets the system pick a free port, and tests read it back through port(). A failed start
// is recorded as a test failure and yields nullptr.
std::unique_ptr<Listener> listen(http::Handler h) {
  auto l = Listener::start(0, std::move(h));
  EXPECT_TRUE(l) << (l ? "" : l.error());
  return l ? std::move(*l) : nullptr;
}

class NoRunKey final : public RunKey {
 public:
  std::expected<bool, std::string> autostartEnabled() override { return false; }
  std::expected<void, std::string> setAutostart(bool) override { return {}; }
};

const std::string kIndex = "<!doctype html><title>Tovra</title>";
const std::string kScript = "1";
// The map holds string_views into the kIndex and kScript globals, which live for the whole run.
std::shared_ptr<const bundle::WebFS> bundleTree() {
  return std::make_shared<const bundle::WebFS>(std::map<std::string, std::string_view>{
      {"web/dist/index.html", kIndex}, {"web/dist/assets/a.js", kScript}});
}

// Captures the App by reference, so the App must outlive the listener. Each test declares the App
// first, so the listener is destroyed before it.
http::Handler entry(App& app) {
  return [&app](http::ResponseWriter& w, const http::Request& r) { app.ServeHTTP(w, r); };
}

// Only a loopback name with an explicit port in 0–65535 is accepted. A wildcard or LAN host, a
// missing host, and a missing, non-numeric or too-large port (70000) are all refused.
TEST(ListenAddress, LoopbackOnly) {
  EXPECT_EQ(parseListenAddress("127.0.0.1:8765").value(), 8765);
  EXPECT_EQ(parseListenAddress("localhost:0").value(), 0);
  for (std::string_view bad : {"0.0.0.0:80", "192.168.1.2:80", ":80", "127.0.0.1", "127.0.0.1:x",
                               "127.0.0.1:70000", "127.0.0.1:"}) {
    EXPECT_FALSE(parseListenAddress(bad)) << bad;
  }
}

// A page of another site whose name was rebound to 127.0.0.1 sends its own name as Host: such
// requests never reach the handler.
TEST(ServeHost, AnswersOnlyItsOwnHost) {
  // Counts how often the handler actually runs. It is compared with the number of 204 cases to
  // show that no 421 request got through.
  int reached = 0;
  auto l = listen([&](http::ResponseWriter& w, const http::Request&) {
    ++reached;
    w.writeHeader(204);
  });
  const std::string port = std::to_string(l->port());
  // A port that always differs from the listener's own: port+1, or 1 when the port is 65535.
  const std::string other = std::to_string(l->port() == 65535 ? 1 : l->port() + 1);
  struct Case {
    std::string head;  // request line and Host field
    int status;
  };
  // Host must be the loopback address or "localhost" (any letter case) with exactly this
  // listener's port. Extra labels, a suffix, a missing port or another port all get 421
  // Misdirected Request. A request with no Host field at all is let through.
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port, 204},
      {"GET / HTTP/1.1\r\nHost: localhost:" + port, 204},
      {"GET / HTTP/1.1\r\nHost: LocalHost:" + port, 204},
      {"GET / HTTP/1.1\r\nHost: attacker.example:" + port, 421},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1.attacker.example:" + port, 421},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1", 421},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + other, 421},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + ".attacker.example", 421},
      {"POST /~desktop-config?offline=1 HTTP/1.1\r\nHost: attacker.example:" + port +
           "\r\nX-Tovra-Bridge: 1\r\nContent-Length: 0",
       421},
      {"GET / HTTP/1.1", 204},  // no Host at all: not a browser
  };
  int expectedReached = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    RawClient client(l->port());
    ASSERT_TRUE(client.connected());
    // Connection: close makes the server end the connection after its answer, so readToEnd
    // returns.
    client.send(c.head + "\r\nConnection: close\r\n\r\n");
    client.readToEnd();
    EXPECT_TRUE(client.received().starts_with("HTTP/1.1 " + std::to_string(c.status) + " "))
        << client.received();
    if (c.status == 204) ++expectedReached;
  }
  EXPECT_EQ(reached, expectedReached);
}

// A setup form whose body breaks off (the page closed mid-request) must not save the cut address.
TEST(ServeHost, ASetupFormThatBreaksOffAppliesNothing) {
  // A urlencoded form carrying a server address with a path.
  const std::string body = "server_url=https%3A%2F%2Ftovra.example.com%2Fbase";
  struct Case {
    std::size_t sent;  // bytes of the body sent
    std::string saved;
  };
  // The first case sends 9 bytes fewer than Content-Length declares and expects nothing saved and
  // no config file. The second case sends the whole body and expects the decoded address to be
  // saved.
  for (const Case& c :
       {Case{body.size() - 9, ""}, Case{body.size(), "https://tovra.example.com/base"}}) {
    SCOPED_TRACE(c.sent);
    testing::TempDir dir;
    testing::ScopedEnv env;
    env.set("XDG_CONFIG_HOME", dir.path().string());
    // An empty configuration, so the request goes to whatever the App serves before any choice.
    App app({}, bundleTree(), {}, std::make_shared<NoRunKey>());
    auto l = listen(entry(app));
    RawClient client(l->port());
    ASSERT_TRUE(client.connected());
    client.send(
        "POST / HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, c.sent));
    // A cut body ends with the client going away; a whole one waits for its answer.
    if (c.sent < body.size()) client.shutdown(SHUT_WR);
    // After SHUT_WR, the server sees end-of-stream before the declared length is reached.
    client.readToEnd();
    l->stop();
    EXPECT_EQ(app.config().ServerURL, c.saved);
    // The saved file lives under XDG_CONFIG_HOME/tovra and must exist only when an address was
    // accepted.
    EXPECT_EQ(std::filesystem::exists(dir.path() / "tovra" / "tovra-desktop.json"),
              !c.saved.empty());
  }
}

TEST(ServeHost, AnswersThroughTheAppWithKeepAlive) {
  testing::TempDir dir;
  testing::ScopedEnv env;
  env.set("XDG_CONFIG_HOME", dir.path().string());
  App app({"", true}, bundleTree(), {}, std::make_shared<NoRunKey>());
  auto l = listen(entry(app));
  RawClient c(l->port());
  ASSERT_TRUE(c.connected());
  // Two requests are pipelined in one send. The first is cleaned to /x with its query kept and
  // redirected; the second must still be answered on the same connection.
  c.send("GET //x?a=1 HTTP/1.1\r\nHost: {host}\r\n\r\nGET / HTTP/1.1\r\nHost: {host}\r\n\r\n");
  ASSERT_TRUE(c.readUntil(kIndex));
  const std::string& got = c.received();
  EXPECT_TRUE(got.starts_with("HTTP/1.1 301 Moved Permanently\r\n")) << got;
  EXPECT_NE(got.find("\r\nLocation: /x?a=1\r\n"), std::string::npos) << got;
  // The Content-Length check starts at the second status line, so it belongs to the 200 answer and
  // not to the redirect.
  const std::size_t second = got.find("HTTP/1.1 200 OK\r\n");
  ASSERT_NE(second, std::string::npos) << got;
  EXPECT_NE(got.find("Content-Length: " + std::to_string(kIndex.size()) + "\r\n", second),
            std::string::npos)
      << got;
  EXPECT_TRUE(got.ends_with("\r\n\r\n" + kIndex));
}

// After a flush, the bytes must reach the client before the handler returns. The shared_future is
// copied into the handler so both threads can use it.
TEST(ServeHost, FlushedPiecesArriveBeforeTheAnswerEnds) {
  std::promise<void> firstSeen;
  auto released = firstSeen.get_future().share();
  auto l = listen([released](http::ResponseWriter& w, const http::Request&) {
    w.header().set("Content-Type", "text/event-stream");
    w.write("data: one\n\n");
    w.flush();
    // The second piece waits until the client has seen the first: buffering would deadlock here
    // and the client would give up.
    if (released.wait_for(10s) != std::future_status::ready) return;
    w.write("data: two\n\n");
    w.flush();
  });
  RawClient c(l->port());
  c.send("GET /events HTTP/1.1\r\nHost: {host}\r\n\r\n");
  ASSERT_TRUE(c.readUntil("data: one\n\n")) << c.received();
  EXPECT_EQ(c.received().find("data: two"), std::string::npos);
  firstSeen.set_value();
  // Flushing before the answer is complete forces chunked encoding. For example, "data: one\n\n"
  // is 11 bytes, which is the hex size line "b", and the answer ends with the zero chunk.
  ASSERT_TRUE(c.readUntil("\r\n0\r\n\r\n")) << c.received();
  const std::string& got = c.received();
  EXPECT_NE(got.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << got;
  EXPECT_TRUE(got.ends_with("\r\n\r\nb\r\ndata: one\n\n\r\nb\r\ndata: two\n\n\r\n0\r\n\r\n"))
      << got;
}

// The handler blocks on r.cancel->waitFor, which returns true once the request is cancelled.
// Closing the client socket must trigger that cancel.
TEST(ServeHost, AnAbandonedRequestIsCancelled) {
  std::promise<void> started;
  std::promise<bool> sawCancel;
  auto l = listen([&](http::ResponseWriter& w, const http::Request& r) {
    started.set_value();
    sawCancel.set_value(r.cancel->waitFor(10s));
    w.write("too late");
  });
  RawClient c(l->port());
  c.send("GET /slow HTTP/1.1\r\nHost: {host}\r\n\r\n");
  ASSERT_EQ(started.get_future().wait_for(10s), std::future_status::ready);
  c.close();
  auto saw = sawCancel.get_future();
  // 15 s is longer than the handler's own 10 s wait, so a false result still arrives and fails the
  // EXPECT instead of timing out here.
  ASSERT_EQ(saw.wait_for(15s), std::future_status::ready);
  EXPECT_TRUE(saw.get());
}

// Outcomes that handlers report from their threads, for a test to wait for.
class Outcomes {
 public:
  // A later report under the same tag overwrites the earlier one. notify_all wakes every waiter,
  // because each waits for its own tag.
  void add(std::string tag, bool cancelled) {
    std::lock_guard lock(mu_);
    all_[std::move(tag)] = cancelled;
    cv_.notify_all();
  }
  // The outcome for tag, once there (waits up to 15 s); nullopt on timeout.
  std::optional<bool> wait(const std::string& tag) {
    std::unique_lock lock(mu_);
    // The predicate covers spurious wakeups and outcomes added before wait was called. The value
    // is read while the lock is still held.
    if (!cv_.wait_for(lock, 15s, [&] { return all_.contains(tag); })) return std::nullopt;
    return all_[tag];
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, bool> all_;
};

// Answers /quick at once; any other path writes "started", waits for the client to go (up to
// ?ms=, default 10 s) and reports the outcome under ?tag=.
http::Handler waitForHangup(Outcomes& outcomes) {
  // /quick answers at once and tells whether its request was already cancelled, which catches a
  // cancel leaking from another request.
  return [&outcomes](http::ResponseWriter& w, const http::Request& r) {
    if (r.url.path == "/quick") {
      w.write(r.cancel->cancelled() ? "cancelled" : "quick");
      return;
    }
    auto q = http::parseQuery(r.url.rawQuery).values;
    // With no ms given, the wait is 10000 ms; a given ms is parsed with stoi.
    const auto ms = q.get("ms").empty() ? 10000 : std::stoi(q.get("ms"));
    w.write("started\n");
    // The flush lets the client see "started" and know that the handler is now waiting before it
    // hangs up.
    w.flush();
    const bool gone = r.cancel->waitFor(std::chrono::milliseconds(ms));
    outcomes.add(q.get("tag"), gone);
    w.write(gone ? "cancelled" : "kept");
  };
}

// The client goes while a handler waits for nothing but that, on the first request of its
// connection or a later one: the request is cancelled.
TEST(ServeHost, HangupCancelsTheRunningRequestOfAKeptConnection) {
  Outcomes outcomes;
  auto l = listen(waitForHangup(outcomes));
  struct Case {
    std::string tag;
    int answeredBefore;  // requests answered on the connection before the waiting one
    int how;             // ::shutdown mode, or -1 to close the socket
  };
  // A full close on the first request, a full close after two answered requests, and a write-side
  // shutdown on the second request must all count as a hang-up.
  const Case cases[] = {
      {"closed-on-first", 0, -1},
      {"closed-on-third", 2, -1},
      {"write-side-shut-on-second", 1, SHUT_WR},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.tag);
    RawClient c(l->port());
    for (int i = 0; i < k.answeredBefore; ++i) {
      // Clearing before each request makes readUntil look only at the newest answer.
      c.clear();
      c.send("GET /quick HTTP/1.1\r\nHost: {host}\r\n\r\n");
      ASSERT_TRUE(c.readUntil("\r\n\r\nquick")) << c.received();
    }
    c.clear();
    c.send("GET /wait?tag=" + k.tag + " HTTP/1.1\r\nHost: {host}\r\n\r\n");
    ASSERT_TRUE(c.readUntil("started\n")) << c.received();
    if (k.how < 0) {
      c.close();
    } else {
      c.shutdown(k.how);
    }
    // nullopt would mean the handler never reported within 15 s.
    EXPECT_EQ(outcomes.wait(k.tag), std::optional(true));
  }
}

// Many connections at once, kept alive over several requests; some clients leave in the middle
// of a request and come back on a new connection (which may get a reused socket number). Each
// hang-up cancels the request of its own connection only.
TEST(ServeConcurrent, HangupsCancelOnlyTheirOwnRequests) {
  Outcomes outcomes;
  auto l = listen(waitForHangup(outcomes));
  // Stayers make three quick requests and then wait 1.5 s without hanging up, so they must end
  // with "kept". Leavers open a new connection in each round and close it mid-wait, and each of
  // those waits must be cancelled.
  constexpr int kStayers = 12, kLeavers = 12, kRounds = 4;
  // Each thread writes only its own slot, and the slots are read after join, so no lock is needed.
  std::vector<std::string> stayed(kStayers);
  std::vector<std::thread> clients;
  for (int i = 0; i < kStayers; ++i) {
    clients.emplace_back([&, i] {
      RawClient c(l->port());
      for (int k = 0; k < 3; ++k) {
        c.send("GET /quick HTTP/1.1\r\nHost: {host}\r\n\r\n");
        if (!c.readUntil("quick")) break;
        c.clear();
      }
      c.send("GET /wait?ms=1500&tag=stay" + std::to_string(i) +
             " HTTP/1.1\r\nHost: {host}\r\n\r\n");
      // The flushed "started" makes the answer chunked, so the zero chunk marks its end.
      c.readUntil("\r\n0\r\n\r\n");
      stayed[i] = c.received();
    });
  }
  for (int i = 0; i < kLeavers; ++i) {
    clients.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        RawClient c(l->port());
        c.send("GET /quick HTTP/1.1\r\nHost: {host}\r\n\r\n");
        c.readUntil("quick");
        c.send("GET /wait?tag=leave" + std::to_string(i) + "-" + std::to_string(round) +
               " HTTP/1.1\r\nHost: {host}\r\n\r\n");
        c.readUntil("started\n");
        c.close();
      }
    });
  }
  for (auto& t : clients) t.join();
  for (int i = 0; i < kStayers; ++i) {
    EXPECT_NE(stayed[i].find("kept"), std::string::npos) << "stayer " << i << ": " << stayed[i];
    EXPECT_EQ(stayed[i].find("cancelled"), std::string::npos) << "stayer " << i;
  }
  for (int i = 0; i < kLeavers; ++i) {
    for (int round = 0; round < kRounds; ++round) {
      const std::string tag = "leave" + std::to_string(i) + "-" + std::to_string(round);
      EXPECT_EQ(outcomes.wait(tag), std::optional(true)) << tag;
    }
  }
}

// The first chunk must reach the handler before the rest of the body is sent, otherwise the 10 s
// wait below fails. The total is 5 + 6 = 11 bytes, so the answer "got 11" is 6 bytes long, hence
// Content-Length: 6.
TEST(ServeHost, RequestBodiesStreamToTheHandler) {
  std::promise<std::string> firstPiece;
  std::promise<std::string> rest;
  auto l = listen([&](http::ResponseWriter& w, const http::Request& r) {
    char buf[64];
    std::size_t n = r.body->read(buf, sizeof buf);
    firstPiece.set_value(std::string(buf, n));
    std::string all = http::readAll(*r.body);
    rest.set_value(all);
    w.write("got " + std::to_string(n + all.size()));
  });
  RawClient c(l->port());
  c.send(
      "POST /upload HTTP/1.1\r\nHost: {host}\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
  auto first = firstPiece.get_future();
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready) << "the body came only at its end";
  EXPECT_EQ(first.get(), "hello");
  c.send("6\r\n world\r\n0\r\n\r\n");
  EXPECT_EQ(rest.get_future().get(), " world");
  ASSERT_TRUE(c.readUntil("got 11"));
  EXPECT_NE(c.received().find("Content-Length: 6\r\n"), std::string::npos) << c.received();
}

// The client sends the 4 body bytes only after it sees 100 Continue, which the server sends when
// the handler starts reading the body.
TEST(ServeHost, ExpectContinueIsAnsweredWhenTheBodyIsRead) {
  auto l = listen([](http::ResponseWriter& w, const http::Request& r) {
    w.write("echo " + http::readAll(*r.body));
  });
  RawClient c(l->port());
  c.send("PUT /x HTTP/1.1\r\nHost: {host}\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
  ASSERT_TRUE(c.readUntil("HTTP/1.1 100 Continue\r\n\r\n"));
  c.send("abcd");
  ASSERT_TRUE(c.readUntil("echo abcd"));
}

TEST(ServeHost, FramingOfSpecialAnswers) {
  auto l = listen([](http::ResponseWriter& w, const http::Request& r) {
    if (r.url.path == "/trailers") {
      w.write("body");
      w.flush();
      w.trailer().set("X-Checksum", "42");
    } else if (r.url.path == "/nocontent") {
      w.writeHeader(204);
      w.write("ignored");
    } else if (r.url.path == "/broken") {
      w.write("part");
      w.flush();
      w.abort();
      w.write("more");
    } else if (r.url.path == "/throw") {
      w.header().set("X-Half", "done");
      throw std::runtime_error("handler bug");
    } else if (r.url.path == "/split") {
      w.header().set("X-Note", "a\r\nInjected: yes");
      w.write("ok");
    } else {
      w.header().set("Content-Type", "text/plain");
      w.write("head body");
    }
  });
  struct Case {
    std::string request;
    std::vector<std::string> contains;
    std::vector<std::string> lacks;
  };
  // Trailers set after a flush follow the zero chunk. A 204 drops its body and its length framing.
  // CR and LF in a header value become spaces, so they cannot start a new line. HEAD reports the
  // 9-byte length but sends no body. An HTTP/1.0 request without Host gets a 1.0 answer and
  // Connection: close. Abort after a flush stops the stream without the zero chunk. An exception
  // gives 500 and drops the headers set so far. A bad percent-escape gives 400.
  const Case cases[] = {
      {"GET /trailers HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n",
       {"Transfer-Encoding: chunked\r\n", "4\r\nbody\r\n0\r\nX-Checksum: 42\r\n\r\n"},
       {}},
      {"GET /nocontent HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n",
       {"HTTP/1.1 204 No Content\r\n"},
       {"ignored", "Content-Length", "chunked"}},
      {"GET /split HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n",
       {"X-Note: a  Injected: yes\r\n"},
       {"\nInjected"}},
      {"HEAD /any HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n",
       {"Content-Length: 9\r\n"},
       {"head body"}},
      {"GET /any HTTP/1.0\r\n\r\n",
       {"HTTP/1.0 200 OK\r\n", "Connection: close\r\n", "head body"},
       {}},
      {"GET /broken HTTP/1.1\r\nHost: {host}\r\n\r\n",
       {"Transfer-Encoding: chunked\r\n", "4\r\npart\r\n"},
       {"more", "0\r\n\r\n"}},
      {"GET /throw HTTP/1.1\r\nHost: {host}\r\n\r\n",
       {"HTTP/1.1 500 Internal Server Error\r\n", "Connection: close\r\n"},
       {"X-Half"}},
      {"GET /bad%zz HTTP/1.1\r\nHost: {host}\r\n\r\n", {"HTTP/1.1 400 Bad Request\r\n"}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.request);
    RawClient c(l->port());
    c.send(k.request);
    c.readToEnd();
    for (const auto& s : k.contains) EXPECT_NE(c.received().find(s), std::string::npos) << s;
    for (const auto& s : k.lacks) EXPECT_EQ(c.received().find(s), std::string::npos) << s;
  }
}

// In server mode a streamed answer keeps coming from the server after a choice of offline mode,
// while the next request already gets the offline bundle.
TEST(ServeHost, AnAnswerInProgressOutlivesTheRouterSwap) {
  testing::TempDir dir;
  testing::ScopedEnv env;
  env.set("XDG_CONFIG_HOME", dir.path().string());
  std::promise<void> swapped;
  auto afterSwap = swapped.get_future().share();
  std::promise<std::string> upstreamPath;
  // Stands in for the server: any other path reports itself once, and /api/events streams one
  // piece before the swap and one after. Only one non-event request is made, because a second
  // set_value on the promise would throw.
  auto upstream = listen([&, afterSwap](http::ResponseWriter& w, const http::Request& r) {
    if (r.url.path != "/api/events") {
      upstreamPath.set_value(r.url.path);
      w.write("from the server");
      return;
    }
    w.header().set("Content-Type", "text/event-stream");
    w.write("data: before\n\n");
    w.flush();
    if (afterSwap.wait_for(10s) != std::future_status::ready) return;
    w.write("data: after\n\n");
  });
  // The App starts in server mode, pointed at the upstream listener.
  App app({"http://127.0.0.1:" + std::to_string(upstream->port()), false}, bundleTree(), {},
          std::make_shared<NoRunKey>());
  auto shell = listen(entry(app));

  // A bridge path with a trailing slash is the server's business.
  RawClient bridgeLike(shell->port());
  // Only the exact bridge path belongs to the App. With a trailing slash it is forwarded, and the
  // upstream sees the path unchanged.
  bridgeLike.send("GET /~desktop-config/ HTTP/1.1\r\nHost: {host}\r\n\r\n");
  auto path = upstreamPath.get_future();
  ASSERT_EQ(path.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(path.get(), "/~desktop-config/");

  RawClient stream(shell->port());
  stream.send("GET /api/events HTTP/1.1\r\nHost: {host}\r\n\r\n");
  ASSERT_TRUE(stream.readUntil("data: before")) << stream.received();
  // The swap happens while the stream is still open, after its first piece has arrived.
  ASSERT_TRUE(app.applyChoice("", true));

  RawClient next(shell->port());
  next.send("GET / HTTP/1.1\r\nHost: {host}\r\n\r\n");
  ASSERT_TRUE(next.readUntil(kIndex)) << next.received();

  swapped.set_value();
  // The old stream still receives its second piece after the swap, so an answer in progress keeps
  // the router it started with.
  EXPECT_TRUE(stream.readUntil("data: after")) << stream.received();
}

// The real tovra-serve binary, configured for offline mode, answers "/" with the embedded
// index page (or, in a build without the bundle, with the missing-bundle error).
TEST(ServeBinary, ServesTheEmbeddedIndexOffline) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "tovra");
  std::ofstream(dir.path() / "tovra" / "tovra-desktop.json")
      << R"({"server_url": "", "offline": true})";

  // A pipe captures the child's stdout, where the binary prints its listening address as its first
  // line.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // In the child, stdout goes to the pipe, the environment points at the prepared config, and the
  // binary listens on a free loopback port. _exit(127) runs only if execl fails.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    ::unsetenv("TOVRA_URL");
    ::execl(TOVRA_SERVE_BIN, TOVRA_SERVE_BIN, "--listen", "127.0.0.1:0", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  // The line is read one byte at a time up to the first newline.
  std::string line;
  char ch;
  while (::read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
  ::close(out[0]);
  // The port is the text after the last colon of that line.
  const std::size_t colon = line.rfind(':');
  ASSERT_NE(colon, std::string::npos) << "no address line: " << line;
  const auto port = std::uint16_t(std::stoi(line.substr(colon + 1)));

  RawClient c(port);
  c.send("GET / HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n");
  c.readToEnd();
  auto web = bundle::embeddedWebFS();
  // When the build embeds the bundle, the answer must end with its exact index file; otherwise it
  // must be the fixed 500 error.
  if (web) {
    auto index = web->file("web/dist/index.html");
    ASSERT_TRUE(index);
    EXPECT_TRUE(c.received().starts_with("HTTP/1.1 200 OK\r\n")) << c.received();
    EXPECT_TRUE(c.received().ends_with("\r\n\r\n" + std::string(*index)));
  } else {
    EXPECT_TRUE(c.received().starts_with("HTTP/1.1 500 "));
    EXPECT_TRUE(c.received().ends_with("web bundle missing from this build\n"));
  }

  ::kill(pid, SIGTERM);
  // After SIGTERM the binary must exit normally with status 0.
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tovra::host::serve
