// An in-memory ResponseWriter for handler tests, and a quick way to build requests.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http/http.h"
#include "http/url.h"

namespace tovra::testing {

// Records what a handler answers. Thread-safe, so a test may look at a streaming answer while the
// handler still runs on another thread.
class Recorder final : public http::ResponseWriter {
 public:
  Recorder() = default;
  // A copy is a snapshot of the answer so far (handy for returning one from a helper).
  Recorder(const Recorder& other) {
    std::lock_guard lock(other.mu_);
    header_ = other.header_;
    sentHeader_ = other.sentHeader_;
    trailer_ = other.trailer_;
    wroteHeader_ = other.wroteHeader_;
    status_ = other.status_;
    body_ = other.body_;
    flushes_ = other.flushes_;
    flushedBytes_ = other.flushedBytes_;
    gone_ = other.gone_;
    aborted_ = other.aborted_;
  }
  Recorder& operator=(const Recorder&) = delete;

  http::Headers& header() override { return header_; }

  void writeHeader(int status) override {
    std::lock_guard lock(mu_);
    if (wroteHeader_) return;
    wroteHeader_ = true;
    status_ = status;
    sentHeader_ = header_;
  }

  bool write(std::string_view bytes) override {
    writeHeader(200);
    std::lock_guard lock(mu_);
    if (gone_) return false;
    if (aborted_) return true;
    body_.append(bytes);
    return true;
  }

  void flush() override {
    writeHeader(200);
    std::lock_guard lock(mu_);
    ++flushes_;
    flushedBytes_.push_back(body_.size());
  }

  http::Headers& trailer() override { return trailer_; }

  void abort() override {
    std::lock_guard lock(mu_);
    aborted_ = true;
  }
  // True when the handler broke the answer off.
  bool aborted() const {
    std::lock_guard lock(mu_);
    return aborted_;
  }

  // The status sent; 200 when the handler wrote nothing at all (as a server would answer).
  int status() const {
    std::lock_guard lock(mu_);
    return wroteHeader_ ? status_ : 200;
  }
  bool wroteHeader() const {
    std::lock_guard lock(mu_);
    return wroteHeader_;
  }
  // The header as it was when the status was sent (or as it is now, when not yet sent).
  http::Headers headers() const {
    std::lock_guard lock(mu_);
    return wroteHeader_ ? sentHeader_ : header_;
  }
  std::string header(std::string_view name) const { return headers().get(name); }
  std::string body() const {
    std::lock_guard lock(mu_);
    return body_;
  }
  int flushes() const {
    std::lock_guard lock(mu_);
    return flushes_;
  }
  // Body size at each flush, in order.
  std::vector<std::size_t> flushedBytes() const {
    std::lock_guard lock(mu_);
    return flushedBytes_;
  }
  // From now on write() reports that the client no longer listens.
  void hangUp() {
    std::lock_guard lock(mu_);
    gone_ = true;
  }

 private:
  mutable std::mutex mu_;
  http::Headers header_;
  http::Headers sentHeader_;
  http::Headers trailer_;
  bool wroteHeader_ = false;
  int status_ = 0;
  std::string body_;
  int flushes_ = 0;
  std::vector<std::size_t> flushedBytes_;
  bool gone_ = false;
  bool aborted_ = false;
};

// A request for target ("/path?query", escaped as on the wire) with an optional body.
inline http::Request request(std::string method, std::string_view target, std::string body = "") {
  http::Request r;
  r.method = std::move(method);
  auto url = http::parseTarget(target);
  if (url) {
    r.url = *url;
  } else {
    r.url.rawPath = std::string(target);  // keep the malformed form for tests of bad input
    r.url.path = r.url.rawPath;
  }
  r.host = "app";
  if (!body.empty()) r.headers.set("Content-Length", std::to_string(body.size()));
  r.body = std::make_shared<http::StringBody>(std::move(body));
  return r;
}

}  // namespace tovra::testing
