// The shell's HTTP vocabulary, shaped like Go's net/http handler interface. No I/O lives here:
// hosts (the WebKitGTK window, the loopback listener of tovra-serve) adapt their transport to
// Request and ResponseWriter, and every handler of the shell sees only these types.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/text.h"

namespace tovra::http {

// Case-insensitive header list that keeps the order and repetition of fields.
class Headers {
 public:
  using Entry = std::pair<std::string, std::string>;

  // First value of the field, or empty.
  std::string get(std::string_view name) const;
  std::vector<std::string> values(std::string_view name) const;
  bool has(std::string_view name) const;
  // Replaces every field of that name with one value.
  void set(std::string_view name, std::string_view value);
  void add(std::string_view name, std::string_view value);
  void add(Entry field);  // takes the strings over
  void del(std::string_view name);
  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  static constexpr std::size_t kUsualFields = 12;
  std::vector<Entry> entries_;
};

// Fires once when the party that sent the request has gone (the page abandoned it, the
// connection closed). Handlers poll it, wait on it, or register a callback.
class CancelSignal {
 public:
  void cancel();
  bool cancelled() const;
  // Runs fn at once when already cancelled, else when cancel() is called. Callbacks must be quick.
  void onCancel(std::function<void()> fn);
  // Waits up to d; true when cancelled.
  bool waitFor(std::chrono::milliseconds d) const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool cancelled_ = false;
  std::vector<std::function<void()>> callbacks_;
};

// Streaming request body. read() blocks until some bytes are there; 0 means the end. A body that
// breaks off (the client went away, bad framing) is no complete body: the request's CancelSignal
// fires before read() reports the end, so a handler checks it before acting on what it read.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  virtual std::size_t read(char* buf, std::size_t n) = 0;
};

// A body held in memory.
class StringBody final : public BodyReader {
 public:
  explicit StringBody(std::string data) : data_(std::move(data)) {}
  std::size_t read(char* buf, std::size_t n) override;

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

// Reads the rest of a body into a string.
std::string readAll(BodyReader& body);

struct Url {
  std::string path;      // decoded path, e.g. "/a b"
  std::string rawPath;   // path as sent (escaped), e.g. "/a%20b"
  std::string rawQuery;  // without '?'
};

struct Request {
  std::string method = "GET";
  Url url;
  std::string host;  // value of the Host header (or the authority)
  Headers headers;
  std::shared_ptr<BodyReader> body = std::make_shared<StringBody>("");
  std::shared_ptr<CancelSignal> cancel = std::make_shared<CancelSignal>();
  std::string remoteAddr;  // "ip:port" where the host knows it
};

class ResponseWriter {
 public:
  virtual ~ResponseWriter() = default;
  // Header fields of the answer; changes after writeHeader have no effect.
  virtual Headers& header() = 0;
  // Sends status and header. Called at most once; write() calls it with 200 when not yet called.
  virtual void writeHeader(int status) = 0;
  // Appends body bytes; false when the client no longer listens.
  virtual bool write(std::string_view bytes) = 0;
  // Pushes what was written so far to the client.
  virtual void flush() = 0;
  // Trailer fields, sent after the body where the transport can carry them.
  virtual Headers& trailer() = 0;
  // Breaks the answer off: what was sent must not pass for the whole answer (an upstream failed
  // in the middle of the body). The transport ends it as broken, e.g. closes the connection
  // without the final chunk, instead of ending it properly. Later writes are dropped. Where a
  // transport cannot mark the break, the answer just ends.
  virtual void abort() {}
};

using Handler = std::function<void(ResponseWriter&, const Request&)>;

// Plain-text error answer: status, "text/plain; charset=utf-8", nosniff, message and a line feed.
void error(ResponseWriter& w, std::string_view message, int status);

// Standard reason phrase ("OK", "Not Found", ...); empty when unknown.
std::string_view statusText(int status);

}  // namespace tovra::http
