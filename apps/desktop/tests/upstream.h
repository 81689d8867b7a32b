// Test helpers for the proxy: a small threaded HTTP/1.1 server on 127.0.0.1 whose handler writes
// raw response bytes (so a test controls chunking, trailers, pauses and closes), and a
// ResponseWriter that records when each piece of the answer arrived.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "http/http.h"

namespace tovra::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// A request as the upstream received it.
struct Received {
  std::string method;
  std::string target;                                       // request-target as sent
  std::vector<std::pair<std::string, std::string>> fields;  // in order, names as sent
  std::string body;

  std::vector<std::string> values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : fields) {
      if (beast::iequals(n, beast::string_view(name.data(), name.size()))) out.push_back(v);
    }
    return out;
  }
  bool has(std::string_view name) const { return !values(name).empty(); }
  std::string get(std::string_view name) const {
    auto v = values(name);
    return v.empty() ? std::string() : v.front();
  }
};

// The connection a request came in on, for the handler to answer.
class Conn {
 public:
  explicit Conn(tcp::socket& s) : socket_(s) {}

  // Raw response bytes; false when the peer is gone.
  bool write(std::string_view bytes) {
    boost::system::error_code ec;
    asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), ec);
    return !ec;
  }
  // Waits until the peer closes the connection; false on timeout.
  bool waitClosed(std::chrono::milliseconds timeout) {
    pollfd p{socket_.native_handle(), POLLIN | POLLRDHUP, 0};
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0) continue;
      char c;
      if (::recv(p.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Close the connection once this answer is written.
  void closeAfter() { close_ = true; }
  bool closing() const { return close_; }

 private:
  tcp::socket& socket_;
  bool close_ = false;
};

// An HTTP/1.1 answer with a Content-Length.
inline std::string response(int status, std::vector<std::pair<std::string, std::string>> fields,
                            std::string_view body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
  for (const auto& [n, v] : fields) out += n + ": " + v + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

// One chunk of a chunked body.
inline std::string chunk(std::string_view data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return std::string(size) + std::string(data) + "\r\n";
}

class Upstream {
 public:
  using Handler = std::function<void(const Received&, Conn&)>;

  explicit Upstream(Handler handler)
      : handler_(std::move(handler)),
        acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    acceptThread_ = std::thread([this] { acceptLoop(); });
  }

  ~Upstream() {
    stopping_ = true;
    {
      // Wake the blocking accept.
      asio::io_context io;
      tcp::socket s(io);
      boost::system::error_code ec;
      s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
    }
    acceptThread_.join();
    {
      std::lock_guard lock(mu_);
      for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : connThreads_) t.join();
  }

  Upstream(const Upstream&) = delete;
  Upstream& operator=(const Upstream&) = delete;

  std::string url() const { return "http://" + authority(); }
  std::string authority() const { return "127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }
  // Connections accepted and not yet closed by either side.
  int openConnections() {
    std::lock_guard lock(mu_);
    return static_cast<int>(openFds_.size());
  }
  int requests() const { return requests_; }
  // Body bytes of requests received so far, counted as they arrive.
  std::size_t bodyBytesSeen() const { return bodyBytes_; }

 private:
  void acceptLoop() {
    while (!stopping_) {
      tcp::socket s(io_);
      boost::system::error_code ec;
      acceptor_.accept(s, ec);
      if (ec || stopping_) break;
      ++connections_;
      std::lock_guard lock(mu_);
      openFds_.insert(s.native_handle());
      connThreads_.emplace_back([this, sock = std::move(s)]() mutable { serve(std::move(sock)); });
    }
  }

  void serve(tcp::socket sock) {
    beast::flat_buffer buf;
    boost::system::error_code ec;
    while (!stopping_) {
      beast::http::request_parser<beast::http::string_body> p;
      p.body_limit(512ull * 1024 * 1024);
      beast::http::read_header(sock, buf, p, ec);
      if (ec) break;
      std::size_t counted = 0;
      while (!p.is_done()) {
        beast::http::read_some(sock, buf, p, ec);
        if (ec) break;
        auto now = p.get().body().size();
        bodyBytes_ += now - counted;
        counted = now;
      }
      if (ec) break;
      ++requests_;
      auto& m = p.get();
      Received r;
      r.method = std::string(m.method_string());
      r.target = std::string(m.target());
      for (const auto& f : m) r.fields.emplace_back(f.name_string(), f.value());
      r.body = std::move(m.body());
      Conn conn(sock);
      handler_(r, conn);
      if (conn.closing() || !m.keep_alive()) break;
    }
    {
      std::lock_guard lock(mu_);
      openFds_.erase(sock.native_handle());
    }
    sock.shutdown(tcp::socket::shutdown_both, ec);
    sock.close(ec);
  }

  Handler handler_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> requests_{0};
  std::atomic<std::size_t> bodyBytes_{0};
  std::thread acceptThread_;
  std::mutex mu_;
  std::set<int> openFds_;
  std::vector<std::thread> connThreads_;
};

// A ResponseWriter that records each written piece with the time it arrived. Thread-safe: a test
// may wait for pieces while the handler runs on another thread.
class TimedRecorder final : public http::ResponseWriter {
 public:
  struct Piece {
    std::string bytes;
    Clock::time_point at;
  };

  http::Headers& header() override { return header_; }
  void writeHeader(int status) override {
    std::lock_guard lock(mu_);
    if (status_ != 0) return;
    status_ = status;
    sent_ = header_;
    cv_.notify_all();
  }
  bool write(std::string_view bytes) override {
    writeHeader(200);
    std::lock_guard lock(mu_);
    if (gone_) return false;
    pieces_.push_back({std::string(bytes), Clock::now()});
    cv_.notify_all();
    return true;
  }
  void flush() override {
    std::lock_guard lock(mu_);
    ++flushes_;
  }
  http::Headers& trailer() override { return trailer_; }

  int status() const {
    std::lock_guard lock(mu_);
    return status_;
  }
  http::Headers headers() const {
    std::lock_guard lock(mu_);
    return sent_;
  }
  std::vector<Piece> pieces() const {
    std::lock_guard lock(mu_);
    return pieces_;
  }
  std::string body() const {
    std::lock_guard lock(mu_);
    std::string out;
    for (const auto& p : pieces_) out += p.bytes;
    return out;
  }
  int flushes() const {
    std::lock_guard lock(mu_);
    return flushes_;
  }
  // Waits until the body holds text; false on timeout.
  bool waitForBody(std::string_view text, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, timeout, [&] {
      std::string all;
      for (const auto& p : pieces_) all += p.bytes;
      return all.find(text) != std::string::npos;
    });
  }
  // From now on write() reports that the page no longer listens.
  void hangUp() {
    std::lock_guard lock(mu_);
    gone_ = true;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  http::Headers header_, sent_, trailer_;
  int status_ = 0;
  std::vector<Piece> pieces_;
  int flushes_ = 0;
  bool gone_ = false;
};

}  // namespace tovra::testing
