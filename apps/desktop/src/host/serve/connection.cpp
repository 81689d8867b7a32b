#include "host/serve/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "http/http.h"
#include "http/text.h"
#include "http/url.h"

namespace tovra::host::serve {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using Parser = bhttp::request_parser<bhttp::buffer_body>;

constexpr std::size_t kFlushAt = 4096;            // buffered body bytes that force a send
constexpr std::size_t kMaxHeaderBytes = 1 << 20;  // request head limit
constexpr std::size_t kMaxDrain = 256 * 1024;     // unread request body skipped to keep the line

// Writes everything or reports failure; never raises SIGPIPE.
bool sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A field value cannot carry a line break onto the wire: breaks become blanks.
void appendFieldValue(std::string& out, std::string_view v) {
  const std::size_t at = out.size();
  out += v;
  for (std::size_t i = at; i < out.size(); ++i) {
    if (out[i] == '\r' || out[i] == '\n' || out[i] == '\0') out[i] = ' ';
  }
}

void appendFields(std::string& out, const http::Headers& fields) {
  for (const auto& [name, value] : fields.entries()) {
    if (!http::isToken(name)) continue;
    out += name;
    out += ": ";
    appendFieldValue(out, value);
    out += "\r\n";
  }
}

bool bodyAllowed(int status) { return !(status < 200 || status == 204 || status == 304); }

// Streams the request body out of the parser as the handler reads it.
class ParserBody final : public http::BodyReader {
 public:
  ParserBody(asio::ip::tcp::socket& socket, beast::flat_buffer& buffer, Parser& parser, int fd,
             bool expectContinue, std::shared_ptr<http::CancelSignal> cancel)
      : socket_(socket),
        buffer_(buffer),
        parser_(parser),
        fd_(fd),
        expectContinue_(expectContinue),
        cancel_(std::move(cancel)) {}

  std::size_t read(char* buf, std::size_t n) override {
    std::lock_guard lock(mu_);
    return readLocked(buf, n);
  }

  // After the handler: skips what it left unread. False when the connection cannot carry another
  // request (too much left, or the body is broken).
  bool drain() {
    std::lock_guard lock(mu_);
    char buf[16384];
    std::size_t skipped = 0;
    while (!failed_ && !parser_.is_done()) {
      // A client still waiting for "100 Continue" has sent no body: don't ask for it now.
      if (expectContinue_ && !continued_) return false;
      std::size_t got = readLocked(buf, sizeof buf);
      skipped += got;
      if (got == 0 || skipped > kMaxDrain) break;
    }
    return !failed_ && parser_.is_done();
  }

 private:
  std::size_t readLocked(char* buf, std::size_t n) {
    if (n == 0) return 0;
    while (!failed_ && !parser_.is_done()) {
      if (expectContinue_ && !continued_) {
        continued_ = true;
        if (!sendAll(fd_, "HTTP/1.1 100 Continue\r\n\r\n")) return fail();
      }
      auto& body = parser_.get().body();
      body.data = buf;
      body.size = n;
      beast::error_code ec;
      bhttp::read_some(socket_, buffer_, parser_, ec);
      const std::size_t got = n - body.size;
      body.data = nullptr;
      if (ec == bhttp::error::need_buffer) ec = {};
      if (ec) {
        fail();
        return got;
      }
      if (got > 0) return got;
    }
    return 0;
  }

  // A body that breaks off is no complete body: the handler learns it through cancellation
  // before read() reports the end.
  std::size_t fail() {
    failed_ = true;
    cancel_->cancel();
    return 0;
  }

  std::mutex mu_;
  asio::ip::tcp::socket& socket_;
  beast::flat_buffer& buffer_;
  Parser& parser_;
  int fd_;
  bool expectContinue_;
  bool continued_ = false;
  bool failed_ = false;
  std::shared_ptr<http::CancelSignal> cancel_;
};

// The answer of one request, framed for HTTP/1.1 (or 1.0) on the socket.
class SocketWriter final : public http::ResponseWriter {
 public:
  SocketWriter(int fd, const http::Request& r, bool http11, bool keepAlive)
      : fd_(fd), request_(r), http11_(http11), keepAlive_(keepAlive) {}

  http::Headers& header() override { return header_; }
  http::Headers& trailer() override { return trailer_; }

  void writeHeader(int status) override {
    if (status_) return;
    status_ = status >= 100 && status <= 999 ? status : 500;
    sent_ = header_;
    sent_.del("Transfer-Encoding");  // the framing is ours to choose
    if (!bodyAllowed(status_)) {
      sent_.del("Content-Length");
    } else if (sent_.has("Content-Length")) {
      const std::string cl = sent_.get("Content-Length");
      std::uint64_t n = 0;
      auto [end, ec] = std::from_chars(cl.data(), cl.data() + cl.size(), n);
      if (cl.empty() || ec != std::errc() || end != cl.data() + cl.size()) {
        sent_.del("Content-Length");
      } else {
        declaredLength_ = n;
      }
    }
  }

  bool write(std::string_view bytes) override {
    writeHeader(200);
    if (broken_) return false;
    if (aborted_) return true;
    if (!bodyAllowed(status_)) return true;  // such an answer carries no body
    if (request_.method == "HEAD") {
      headBytes_ += bytes.size();
      return true;
    }
    if (declaredLength_) {
      const std::uint64_t room = *declaredLength_ - (bodySent_ + buffer_.size());
      if (bytes.size() > room) {
        // More than the announced Content-Length: the surplus cannot be sent.
        bytes = bytes.substr(0, room);
        overrun_ = true;
      }
    }
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushAt && !sendBuffered()) return false;
    return !overrun_;
  }

  void flush() override {
    writeHeader(200);
    sendBuffered();
  }

  void abort() override {
    aborted_ = true;
    buffer_.clear();
  }

  // After a handler failed with an exception: answers 500 when nothing was sent yet. The
  // connection is not used again either way.
  void failed() {
    if (committed_ || broken_) return;
    status_ = 0;
    buffer_.clear();
    headBytes_ = 0;
    declaredLength_.reset();
    header_ = {};
    trailer_ = {};
    closeAfter_ = true;
    http::error(*this, "500 Internal Server Error", 500);
    finish();
  }

  // After the handler returned: sends what is left and the end of the body. True when the
  // connection can carry another request.
  bool finish() {
    // A broken-off answer ends with the connection: no final chunk, no missing bytes made up.
    if (aborted_) return false;
    writeHeader(200);
    if (!committed_) {
      // The whole answer is known: give its length unless trailers need a chunked body.
      if (bodyAllowed(status_) && !declaredLength_ && trailer_.empty()) {
        const std::size_t size = request_.method == "HEAD" ? headBytes_ : buffer_.size();
        if (request_.method != "HEAD" || size > 0) {
          sent_.set("Content-Length", std::to_string(size));
          declaredLength_ = size;
        }
      }
    }
    if (!sendBuffered()) return false;
    if (chunked_) {
      std::string end = "0\r\n";
      appendFields(end, trailer_);
      end += "\r\n";
      if (!sendAll(fd_, end)) return broken();
    }
    if (declaredLength_ && bodySent_ < *declaredLength_ && bodyAllowed(status_) &&
        request_.method != "HEAD") {
      return false;  // the client is owed bytes that will not come: end the connection
    }
    return keepAlive_ && !closeAfter_ && !overrun_;
  }

 private:
  // Sends the head (once) and the buffered body bytes.
  bool sendBuffered() {
    if (broken_) return false;
    std::string out;
    if (!committed_) {
      // Head and body leave in one send: room for both at once rather than growing piece by piece.
      out.reserve(headSize() + buffer_.size() + 32);
      appendHead(out);
    }
    if (!buffer_.empty()) {
      if (chunked_) {
        char size[32];
        int len = std::snprintf(size, sizeof size, "%zx\r\n", buffer_.size());
        out.append(size, static_cast<std::size_t>(len));
        out += buffer_;
        out += "\r\n";
      } else {
        out += buffer_;
      }
      bodySent_ += buffer_.size();
      buffer_.clear();
    }
    if (!out.empty() && !sendAll(fd_, out)) return broken();
    return true;
  }

  // About the size of the head: the status line and every field.
  std::size_t headSize() const {
    std::size_t n = 64;
    for (const auto& [name, value] : sent_.entries()) n += name.size() + value.size() + 4;
    return n;
  }

  void appendHead(std::string& out) {
    committed_ = true;
    const bool head = request_.method == "HEAD";
    if (bodyAllowed(status_) && !head && !declaredLength_) {
      if (http11_) {
        chunked_ = true;
      } else {
        closeAfter_ = true;  // HTTP/1.0: the end of the body is the end of the connection
      }
    }
    if (http::listHasToken(sent_.get("Connection"), "close")) closeAfter_ = true;
    if ((!keepAlive_ || closeAfter_) && !http::listHasToken(sent_.get("Connection"), "close")) {
      sent_.set("Connection", "close");
    }

    out += http11_ ? "HTTP/1.1 " : "HTTP/1.0 ";
    out += std::to_string(status_);
    out += ' ';
    out += http::statusText(status_);
    out += "\r\n";
    appendFields(out, sent_);
    if (chunked_) {
      out += "Transfer-Encoding: chunked\r\n";
      if (!trailer_.empty() && !sent_.has("Trailer")) {
        std::string names;
        for (const auto& [name, value] : trailer_.entries()) {
          if (!names.empty()) names += ", ";
          names += name;
        }
        out += "Trailer: ";
        appendFieldValue(out, names);
        out += "\r\n";
      }
    }
    out += "\r\n";
  }

  bool broken() {
    broken_ = true;
    request_.cancel->cancel();
    return false;
  }

  int fd_;
  const http::Request& request_;
  bool http11_;
  bool keepAlive_;
  http::Headers header_, sent_, trailer_;
  int status_ = 0;
  std::string buffer_;
  bool committed_ = false;
  bool chunked_ = false;
  bool closeAfter_ = false;
  bool broken_ = false;
  bool overrun_ = false;
  bool aborted_ = false;
  std::optional<std::uint64_t> declaredLength_;
  std::uint64_t bodySent_ = 0;
  std::size_t headBytes_ = 0;  // what a handler wrote for a HEAD request (never sent)
};

// While the handler runs, a hang-up of the client cancels the request.
class Armed {
 public:
  Armed(HangupWatcher::Watch* watch, std::shared_ptr<http::CancelSignal> cancel) : watch_(watch) {
    if (watch_) watch_->arm(std::move(cancel));
  }
  ~Armed() {
    if (watch_) watch_->disarm();
  }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;

 private:
  HangupWatcher::Watch* watch_;
};

void answerBadRequest(int fd, std::string_view why) {
  std::string body = "400 Bad Request: " + std::string(why);
  sendAll(fd,
          "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
          "Connection: close\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::string peerAddress(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
  char ip[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(ntohs(addr.sin_port));
}

}  // namespace

void Connection::run() {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  beast::error_code ec;
  socket.assign(asio::ip::tcp::v4(), ::dup(fd_), ec);
  if (ec) return;
  const std::string remote = peerAddress(fd_);
  beast::flat_buffer buffer;
  WatchedConnection watched(hangups_, fd_);

  while (true) {
    Parser parser;
    parser.header_limit(kMaxHeaderBytes);
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    bhttp::read_header(socket, buffer, parser, ec);
    if (ec == bhttp::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::shut_down) {
      return;
    }
    if (ec) {
      if (buffer.size() > 0 || ec == bhttp::error::header_limit)
        answerBadRequest(fd_, ec.message());
      return;
    }
    const auto& msg = parser.get();

    http::Request r;
    r.method = std::string(msg.method_string());
    auto url = http::parseTarget(std::string_view(msg.target().data(), msg.target().size()));
    if (!url) {
      answerBadRequest(fd_, url.error());
      return;
    }
    r.url = std::move(*url);
    for (const auto& field : msg) {
      r.headers.add(std::string_view(field.name_string().data(), field.name_string().size()),
                    std::string_view(field.value().data(), field.value().size()));
    }
    r.host = r.headers.get("Host");
    r.remoteAddr = remote;
    const bool http11 = msg.version() >= 11;
    const bool expectContinue = http11 && http::equalFold(r.headers.get("Expect"), "100-continue");
    auto body = std::make_shared<ParserBody>(socket, buffer, parser, fd_, expectContinue, r.cancel);
    r.body = body;

    SocketWriter w(fd_, r, http11, msg.keep_alive());
    {
      Armed armed(watched.watch(), r.cancel);
      try {
        handler_(w, r);
      } catch (...) {
        // One failing request must not take the process down.
        w.failed();
        return;
      }
    }
    const bool bodyDone = body->drain();
    if (!w.finish() || !bodyDone) return;
  }
}

}  // namespace tovra::host::serve
