// Answering the web view's requests on the tovra scheme.
//
// The scheme callback runs on the main thread. It copies the request out of WebKit there and runs
// the handler on a worker thread of its own (a pooled one when one is idle). A short answer of
// known length (an API answer, a small file, a HEAD) is collected whole and handed to WebKit in one
// piece when the handler ends: one hop to the main thread and nothing for WebKit to wait on. Any
// other answer streams: WebKit reads one end of a socket pair whose other end the worker writes as
// the handler writes, so long answers (an event stream) reach the page piece by piece. When WebKit
// lets go of a stream (the page abandoned the request) our end hangs up: a watch on the main loop,
// and any later write, fire the request's cancellation. An answer the handler breaks off ends with
// an error instead of a clean end of stream, so the page sees a failed load rather than a complete
// one.
#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "host/gtk/gtk_host.h"

namespace tovra::host::gtk {
namespace {

// Answers up to this size, their length known from the head, are handed over whole.
constexpr std::size_t kWholeAnswerBytes = 64 * 1024;

// Requests whose handler is still running; read when the window closes.
struct Running {
  std::mutex mu;
  std::condition_variable idle;
  std::set<std::shared_ptr<http::CancelSignal>> signals;
};
// Never destroyed: workers may still finish while the process exits.
Running& running() {
  static auto* r = new Running;
  return *r;
}

// The threads handlers run on. One that has answered waits a while for the next request before
// it ends, so a request is mostly taken up by a thread woken from a wait, which the scheduler runs
// at once, rather than by a new thread, which on a busy machine waits its turn behind the others.
// Every request still gets a thread of its own: a long answer (an event stream) holds one.
class Workers {
 public:
  // Runs job on an idle worker, or on a new one when none is idle. Throws std::system_error when
  // no thread can be started.
  void run(std::function<void()> job) {
    std::unique_lock lock(mu_);
    if (idle_ > 0) {
      --idle_;  // that worker's turn is taken
      jobs_.push_back(std::move(job));
      lock.unlock();
      ready_.notify_one();
      return;
    }
    lock.unlock();
    std::thread([this, job = std::move(job)] {
      job();
      serve();
    }).detach();
  }

 private:
  static constexpr auto kIdleLimit = std::chrono::seconds(10);

  void serve() {
    std::unique_lock lock(mu_);
    for (;;) {
      ++idle_;
      if (!ready_.wait_for(lock, kIdleLimit, [this] { return !jobs_.empty(); })) {
        --idle_;  // no request came: this worker ends
        return;
      }
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  int idle_ = 0;  // waiting workers not yet given a job
};
// Never destroyed: idle workers wait on it while the process exits.
Workers& workers() {
  static auto* w = new Workers;
  return *w;
}

// One request from its arrival to the end of its answer. `request`, `in` and `hangupWatch` are
// touched on the main thread only; the worker writes to `out`.
struct Exchange {
  WebKitURISchemeRequest* request = nullptr;  // our reference
  int in = -1;                                // WebKit's end, until the answer is handed over
  int out = -1;                               // the worker's end
  guint hangupWatch = 0;
  std::shared_ptr<http::CancelSignal> cancel;
  std::atomic<bool> handlerDone{false};
  // Set by the worker before it ends the stream; read by the body stream on the main thread.
  std::shared_ptr<std::atomic<bool>> brokenOff = std::make_shared<std::atomic<bool>>(false);
};

// Locations of redirects recently answered, by request URI, for page loads to follow (see
// links.cpp). Main thread only; the oldest are dropped, as most are never asked for (fetch).
std::deque<std::pair<std::string, std::string>>& redirects() {
  static auto* r = new std::deque<std::pair<std::string, std::string>>;
  return *r;
}

void rememberRedirect(const std::shared_ptr<Exchange>& ex, int status,
                      const http::Headers& fields) {
  if (status < 300 || status > 399) return;
  const std::string location = fields.get("Location");
  const char* uri = webkit_uri_scheme_request_get_uri(ex->request);
  if (location.empty() || !uri) return;
  auto& r = redirects();
  if (r.size() >= 32) r.pop_front();
  r.emplace_back(uri, location);
}

bool validField(std::string_view s) { return s.find_first_of("\r\n") == std::string_view::npos; }

gboolean onHangup(gint, GIOCondition, gpointer data) {
  auto& ex = **static_cast<std::shared_ptr<Exchange>*>(data);
  ex.hangupWatch = 0;
  if (!ex.handlerDone) ex.cancel->cancel();
  return G_SOURCE_REMOVE;
}

// Main thread: hands WebKit the status, the header fields and the body: the bytes collected
// (whole) or the socket the worker writes them to (streamed).
void respond(const std::shared_ptr<Exchange>& ex, int status, const http::Headers& fields,
             std::optional<std::string> whole) {
  GInputStream* base = nullptr;
  gint64 length = -1;
  if (whole) {
    length = static_cast<gint64>(whole->size());
    auto* held = new std::string(std::move(*whole));
    GBytes* bytes = g_bytes_new_with_free_func(
        held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held);
    base = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
  } else {
    base = g_unix_input_stream_new(ex->in, TRUE);
    ex->in = -1;
  }
  GInputStream* body = breakableBody(base, ex->brokenOff);
  g_object_unref(base);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
  g_object_unref(body);

  std::string reason(http::statusText(status));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status),
                                        reason.empty() ? nullptr : reason.c_str());
  if (auto type = fields.get("Content-Type"); !type.empty() && validField(type)) {
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
  }
  SoupMessageHeaders* soupFields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : fields.entries()) {
    if (!name.empty() && validField(name) && validField(value)) {
      soup_message_headers_append(soupFields, name.c_str(), value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(response, soupFields);  // takes soupFields
  rememberRedirect(ex, status, fields);
  webkit_uri_scheme_request_finish_with_response(ex->request, response);
  g_object_unref(response);

  if (whole) return;  // the handler has ended: nothing left to cancel
  ex->hangupWatch = g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, ex->out, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR), onHangup,
      new std::shared_ptr<Exchange>(ex),
      [](gpointer p) { delete static_cast<std::shared_ptr<Exchange>*>(p); });
}

// Main thread, after respond: the worker is done with the exchange.
void release(const std::shared_ptr<Exchange>& ex) {
  if (ex->hangupWatch) g_source_remove(ex->hangupWatch);
  ex->hangupWatch = 0;
  if (ex->in >= 0) close(ex->in);
  close(ex->out);
  g_object_unref(ex->request);
}

// Whether an answer with this status and these fields is short enough to be collected whole.
bool shortAnswer(int status, const http::Headers& fields, bool headOnly) {
  if (headOnly || status == 204 || status == 304) return true;
  const std::string text = fields.get("Content-Length");
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() &&
         n <= kWholeAnswerBytes;
}

// The handler's view of the answer. Lives on the worker thread.
class StreamWriter final : public http::ResponseWriter {
 public:
  StreamWriter(std::shared_ptr<Exchange> ex, bool headOnly)
      : ex_(std::move(ex)), headOnly_(headOnly) {}

  http::Headers& header() override { return header_; }
  http::Headers& trailer() override { return trailer_; }

  void writeHeader(int status) override {
    if (started_) return;
    started_ = true;
    if (status < 100 || status > 999) status = 500;
    status_ = status;
    fields_ = header_;
    if (shortAnswer(status, fields_, headOnly_)) {
      whole_.emplace();
    } else {
      startStream();
    }
  }

  bool write(std::string_view bytes) override {
    if (!started_) writeHeader(200);
    if (gone_ || ex_->cancel->cancelled()) return false;
    if (headOnly_ || brokenOff_) return true;
    if (whole_) {
      if (whole_->size() + bytes.size() <= kWholeAnswerBytes) {
        whole_->append(bytes);
        return true;
      }
      // More than the head announced: stream what was collected and the rest.
      std::string collected = std::move(*whole_);
      whole_.reset();
      startStream();
      if (!send(collected)) return false;
    }
    return send(bytes);
  }

  // Streamed bytes are handed over as they are written, and a collected answer is short and on
  // its way: only a pending head needs sending.
  void flush() override {
    if (!started_) writeHeader(200);
  }

  // Later writes are dropped; the answer ends as broken.
  void abort() override { brokenOff_ = true; }

  bool started() const { return started_; }

  // Ends the body and lets the main thread release the exchange: a collected answer goes out
  // in the same hop; for a stream WebKit reads what is left, then the end of the stream. Either
  // ends with an error when the answer was broken off.
  void finish() {
    if (!started_) writeHeader(200);
    if (brokenOff_) ex_->brokenOff->store(true);
    if (whole_) {
      onMainThread([ex = ex_, status = status_, fields = std::move(fields_),
                    whole = std::move(whole_)]() mutable {
        respond(ex, status, fields, std::move(whole));
        release(ex);
      });
      return;
    }
    ::shutdown(ex_->out, SHUT_WR);
    onMainThread([ex = ex_] { release(ex); });
  }

 private:
  void startStream() {
    onMainThread([ex = ex_, status = status_, fields = fields_] {
      respond(ex, status, fields, std::nullopt);
    });
  }

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(ex_->out, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {  // EPIPE, ECONNRESET: the page has gone
        gone_ = true;
        ex_->cancel->cancel();
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  std::shared_ptr<Exchange> ex_;
  bool headOnly_;
  http::Headers header_, trailer_;
  int status_ = 200;
  http::Headers fields_;              // the head as sent
  std::optional<std::string> whole_;  // the body being collected, for a short answer
  bool started_ = false;
  bool gone_ = false;
  bool brokenOff_ = false;
};

void work(std::shared_ptr<Exchange> ex, http::Handler handler, http::Request request) {
  {
    StreamWriter w(ex, request.method == "HEAD");
    try {
      handler(w, request);
    } catch (...) {
      if (w.started()) {
        w.abort();  // what was sent is not the whole answer
      } else {
        http::error(w, "internal server error", 500);
      }
    }
    ex->handlerDone = true;
    w.finish();
  }
  auto& r = running();
  std::lock_guard lock(r.mu);
  r.signals.erase(ex->cancel);
  r.idle.notify_all();
}

// Main thread: the request body as WebKit holds it (in memory); may be absent.
std::string readBody(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return {};
  std::string body;
  char buf[64 * 1024];
  gsize n = 0;
  while (g_input_stream_read_all(stream, buf, sizeof buf, &n, nullptr, nullptr) && n > 0) {
    body.append(buf, n);
    if (n < sizeof buf) break;
  }
  g_object_unref(stream);
  return body;
}

http::Headers readFields(WebKitURISchemeRequest* request) {
  http::Headers out;
  if (SoupMessageHeaders* fields = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, fields);
    const char *name = nullptr, *value = nullptr;
    while (soup_message_headers_iter_next(&it, &name, &value)) out.add(name, value);
  }
  return out;
}

}  // namespace

std::string takeRedirect(const std::string& uri) {
  auto& r = redirects();
  for (auto it = r.rbegin(); it != r.rend(); ++it) {
    if (it->first == uri) {
      std::string location = std::move(it->second);
      r.erase(std::next(it).base());
      return location;
    }
  }
  return {};
}

void serveSchemeRequest(WebKitURISchemeRequest* request, const http::Handler& handler) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto split = splitSchemeURI(uri ? uri : "");

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    GError* err = g_error_new(G_IO_ERROR, g_io_error_from_errno(errno), "could not answer: %s",
                              g_strerror(errno));
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }

  http::Request r;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  r.method = method && *method ? method : "GET";
  if (split) {
    r.url = std::move(split->url);
    r.host = std::move(split->host);
  } else {
    r.host = std::string(kHost);
  }
  r.headers = readFields(request);
  std::string body = readBody(request);
  // WebKit hands the body over whole but names no length; say it, as an HTTP client would (an
  // empty POST, PUT or PATCH too), so that handlers and the proxy need not guess the framing.
  if (!body.empty() || r.method == "POST" || r.method == "PUT" || r.method == "PATCH") {
    r.headers.set("Content-Length", std::to_string(body.size()));
  }
  r.body = std::make_shared<http::StringBody>(std::move(body));

  auto ex = std::make_shared<Exchange>();
  ex->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
  ex->in = fds[0];
  ex->out = fds[1];
  ex->cancel = r.cancel;
  {
    auto& reg = running();
    std::lock_guard lock(reg.mu);
    reg.signals.insert(ex->cancel);
  }
  try {
    http::Handler answer = handler;
    if (!split) {
      answer = [message = split.error()](http::ResponseWriter& w, const http::Request&) {
        http::error(w, message, 400);
      };
    }
    workers().run([ex, answer = std::move(answer), r = std::move(r)]() mutable {
      work(std::move(ex), std::move(answer), std::move(r));
    });
  } catch (const std::system_error& e) {
    {
      auto& reg = running();
      std::lock_guard lock(reg.mu);
      reg.signals.erase(ex->cancel);
    }
    GError* err = g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "could not answer: %s", e.what());
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    close(ex->in);
    ex->in = -1;
    release(ex);
  }
}

void endRequests(std::chrono::milliseconds grace) {
  auto& r = running();
  std::set<std::shared_ptr<http::CancelSignal>> signals;
  {
    std::lock_guard lock(r.mu);
    signals = r.signals;
  }
  for (const auto& signal : signals) signal->cancel();  // outside the lock: callbacks run here
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::unique_lock lock(r.mu);
    if (r.signals.empty()) break;
    r.idle.wait_for(lock, std::chrono::milliseconds(10));
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace tovra::host::gtk
