#include "proxy/client.h"

#include <curl/curl.h>

#include <charconv>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "http/curl_api.h"
#include "log.h"
#include "proxy/rules.h"

namespace tovra::proxy {
namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kKeepAliveSeconds = 30;
constexpr long kReceiveBufferBytes = 64 * 1024;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool isLoopbackHost(std::string_view authority) {
  std::string_view host = authority;
  if (host.starts_with('[')) {
    host = host.substr(1, host.find(']') - 1);
    return host == "::1";
  }
  host = host.substr(0, host.find(':'));
  return host == "localhost" || host.ends_with(".localhost") || host.starts_with("127.");
}

// The request's own header lines for CURLOPT_HTTPHEADER. libcurl only reads that list, so its
// nodes and texts live here, in two buffers, rather than in two allocations per line
// (curl_slist_append).
class HeaderLines {
 public:
  HeaderLines(std::size_t lines, std::size_t bytes) {
    starts_.reserve(lines);
    text_.reserve(bytes);
  }

  void add(std::string_view name, std::string_view separator, std::string_view value = {}) {
    starts_.push_back(text_.size());
    text_.append(name).append(separator).append(value).push_back('\0');
  }

  // Valid until the next add.
  curl_slist* list() {
    nodes_.resize(starts_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      nodes_[i].data = text_.data() + starts_[i];
      nodes_[i].next = i + 1 < nodes_.size() ? &nodes_[i + 1] : nullptr;
    }
    return nodes_.empty() ? nullptr : nodes_.data();
  }

 private:
  std::string text_;
  std::vector<std::size_t> starts_;
  std::vector<curl_slist> nodes_;
};

std::string_view trimLine(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Wakes a transfer's poll from another thread when the page abandons the request. Outlives the
// transfer (the cancel callback may fire late), so the multi handle is cleared when it ends.
struct Waker {
  std::mutex mu;
  CURLM* multi = nullptr;

  void wake() {
    std::lock_guard lock(mu);
    if (multi) http::curl().multi_wakeup(multi);
  }
  void attach(CURLM* m) {
    std::lock_guard lock(mu);
    multi = m;
  }
};

// One request in flight: what the curl callbacks need.
struct Exchange {
  Exchange(http::ResponseWriter& writer, const http::Request& request) : w(writer), r(request) {}

  http::ResponseWriter& w;
  const http::Request& r;
  std::string peeked;  // body bytes read before the transfer started
  std::size_t peekedPos = 0;
  bool bodyEnded = false;

  // The answer's head as it arrives: the fields that pass back to the page, and the Connection
  // list, which may name more fields to leave out.
  int status = 0;
  std::vector<http::Headers::Entry> fields;
  std::string connection;
  bool knownLength = false;
  bool headSent = false;

  bool clientGone = false;  // w.write() reported that the page no longer listens
  bool readFailed = false;  // the request body could not be read

  bool cancelled() const { return r.cancel && r.cancel->cancelled(); }

  void headerLine(std::string_view line) {
    line = trimLine(line);
    if (headSent) {
      // Lines after the body are the trailer fields.
      if (auto field = splitField(line))
        w.trailer().add(canonicalHeaderKey(field->first), field->second);
      return;
    }
    if (line.starts_with("HTTP/")) {
      auto sp = line.find(' ');
      int code = 0;
      if (sp != std::string_view::npos) {
        auto digits = line.substr(sp + 1, 3);
        std::from_chars(digits.data(), digits.data() + digits.size(), code);
      }
      status = code;
      fields.clear();
      connection.clear();
      knownLength = false;
      return;
    }
    if (!line.empty()) {
      if (auto field = splitField(line)) keep(field->first, field->second);
      return;
    }
    // The blank line ends a head; an informational (1xx) one is followed by the real one.
    if (status < 200) return;
    sendHead();
  }

  // "Name: value" -> its name and trimmed value; nothing for a line that is no field.
  static std::optional<std::pair<std::string_view, std::string_view>> splitField(
      std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    return std::pair(line.substr(0, colon), http::trimBlanks(line.substr(colon + 1)));
  }

  void keep(std::string_view name, std::string_view value) {
    if (http::equalFold(name, "Connection")) {
      if (!connection.empty()) connection += ',';
      connection += value;
    }
    if (http::equalFold(name, "Content-Length")) knownLength = true;
    if (!passesBack(name, {})) return;
    if (fields.capacity() == 0) fields.reserve(16);
    fields.emplace_back(canonicalHeaderKey(name), value);
  }

  void sendHead() {
    auto& out = w.header();
    for (auto& field : fields) {
      if (connection.empty() || passesBack(field.first, connection)) {
        out.add(std::move(field));
      }
    }
    fields.clear();
    w.writeHeader(status);
    // An answer of known length follows right behind its head, and both leave in one write. A
    // stream (events, long polls) may pause before its first byte: its head goes out at once.
    if (!knownLength) w.flush();
    headSent = true;
  }

  std::size_t body(const char* data, std::size_t n) {
    if (cancelled()) return 0;
    if (!headSent) return 0;  // a body without a head: give up on the exchange
    if (!w.write(std::string_view(data, n))) {
      clientGone = true;
      return 0;
    }
    w.flush();
    return n;
  }

  std::size_t upload(char* buf, std::size_t n) {
    if (cancelled()) return CURL_READFUNC_ABORT;
    if (peekedPos < peeked.size()) {
      std::size_t k = std::min(n, peeked.size() - peekedPos);
      peeked.copy(buf, k, peekedPos);
      peekedPos += k;
      return k;
    }
    if (bodyEnded) return 0;
    try {
      std::size_t k = r.body ? r.body->read(buf, n) : 0;
      if (k == 0) bodyEnded = true;
      return k;
    } catch (const std::exception&) {
      readFailed = true;
      return CURL_READFUNC_ABORT;
    }
  }
};

extern "C" std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* ud) {
  auto* x = static_cast<Exchange*>(ud);
  try {
    x->headerLine(std::string_view(data, size * n));
  } catch (const std::exception&) {
    return 0;
  }
  return size * n;
}

extern "C" std::size_t onBody(char* data, std::size_t size, std::size_t n, void* ud) {
  auto* x = static_cast<Exchange*>(ud);
  try {
    return x->body(data, size * n);
  } catch (const std::exception&) {
    return 0;
  }
}

extern "C" std::size_t onUpload(char* buf, std::size_t size, std::size_t n, void* ud) {
  return static_cast<Exchange*>(ud)->upload(buf, size * n);
}

// How the request body is sent: not at all, with a known length, or chunked.
struct BodyPlan {
  bool upload = false;
  curl_off_t length = -1;  // -1: unknown, sent chunked
};

// Decides the body framing from the request's own framing fields. A request without either
// field and a method that normally carries a body is probed with one read.
BodyPlan planBody(Exchange& x) {
  const auto& h = x.r.headers;
  const auto& method = x.r.method;
  if (h.has("Transfer-Encoding")) return {true, -1};
  if (h.has("Content-Length")) {
    // The field's text is held here: a view of get()'s temporary would dangle.
    const std::string field = h.get("Content-Length");
    const std::string_view text = http::trimBlanks(field);
    curl_off_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc() && end == text.data() + text.size() && n >= 0) {
      bool bodyless = method == "GET" || method == "HEAD";
      if (n == 0 && bodyless) return {};
      return {true, n};
    }
  }
  if (method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "DELETE" ||
      method == "TRACE") {
    return {};
  }
  char buf[16 * 1024];
  std::size_t k = x.upload(buf, sizeof buf);
  if (k == CURL_READFUNC_ABORT) return {true, -1};  // the transfer reports the failure
  if (k == 0) return {true, 0};
  x.peeked.assign(buf, k);
  return {true, -1};
}

}  // namespace

ProxySettings proxySettingsFromEnv(const Target& target) {
  ProxySettings s;
  if (isLoopbackHost(target.authority)) {
    s.bypassAll = true;
    return s;
  }
  // libcurl reads only the lower-case http_proxy for http:// (a CGI program may find a request
  // header in HTTP_PROXY); outside CGI the upper-case form is honoured as well.
  if (target.scheme == "http" && env("http_proxy").empty() && env("REQUEST_METHOD").empty()) {
    auto upper = env("HTTP_PROXY");
    if (!upper.empty()) s.proxy = upper;
  }
  return s;
}

struct Client::Lane {
  CURL* easy = http::curl().easy_init();
  CURLM* multi = http::curl().multi_init();
  char errbuf[CURL_ERROR_SIZE] = {};
  Clock::time_point idleSince;

  // The options every request through this client shares, set once for the lane's life.
  void setUp(const ProxySettings& settings) {
    CURL* e = easy;
    const http::CurlApi& curl = http::curl();
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
    curl.easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl.easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl.easy_setopt(e, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
    curl.easy_setopt(e, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
    curl.easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl.easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (settings.proxy) curl.easy_setopt(e, CURLOPT_PROXY, settings.proxy->c_str());
    if (settings.bypassAll) curl.easy_setopt(e, CURLOPT_NOPROXY, "*");
    curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl.easy_setopt(e, CURLOPT_READFUNCTION, onUpload);
  }

  ~Lane() {
    if (easy) http::curl().easy_cleanup(easy);
    if (multi) http::curl().multi_cleanup(multi);
  }
};

Client::Client(Target target, ProxySettings settings, PoolTimes times)
    : target_(std::move(target)),
      settings_(std::move(settings)),
      times_(times),
      reaper_([this] { reap(); }) {}

Client::~Client() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  returned_.notify_all();
  reaper_.join();
}

void Client::reap() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    // The lanes are in the order they were returned, so only the front can be due.
    if (!idle_.empty() && frontDue() <= Clock::now()) {
      auto lane = std::move(idle_.front());
      idle_.pop_front();
      // Closing may write to the peer (a TLS close): not under the lock.
      lock.unlock();
      lane.reset();
      lock.lock();
      continue;
    }
    // A copy: returnLane may move reapAt_ while the wait has the lock released.
    const auto wakeAt = idle_.empty() ? Clock::time_point::max() : frontDue();
    reapAt_ = wakeAt;
    kicked_ = false;
    auto woken = [&] { return kicked_ || stopping_; };
    if (wakeAt == Clock::time_point::max()) {
      returned_.wait(lock, woken);
    } else {
      returned_.wait_until(lock, wakeAt, woken);
    }
  }
}

Client::Clock::time_point Client::frontDue() const {
  // The most recently used `warm` lanes have the longer time.
  auto limit = idle_.size() > times_.warm ? times_.idle : times_.warmIdle;
  return idle_.front()->idleSince + limit;
}

std::unique_ptr<Client::Lane> Client::takeLane() {
  {
    std::lock_guard lock(mu_);
    if (!idle_.empty()) {
      auto lane = std::move(idle_.back());
      idle_.pop_back();
      return lane;
    }
  }
  auto lane = std::make_unique<Lane>();
  if (!lane->easy || !lane->multi) return nullptr;
  lane->setUp(settings_);
  return lane;
}

void Client::returnLane(std::unique_ptr<Lane> lane) {
  {
    std::lock_guard lock(mu_);
    if (idle_.size() >= times_.maxIdle) return;  // lane closes below, outside the lock
    lane->idleSince = Clock::now();
    idle_.push_back(std::move(lane));
    // The reaper is woken only when this brings its next closing forward (the first idle lane,
    // or a pool grown past the warm ones), not on every request.
    auto due = frontDue();
    if (due >= reapAt_) return;
    reapAt_ = due;
    kicked_ = true;
  }
  returned_.notify_one();
}

void Client::forward(http::ResponseWriter& w, const http::Request& r) {
  auto fail = [&](std::string_view why) {
    logLine("http: proxy error: " + std::string(why));
    w.writeHeader(502);
  };
  // The method goes into the request line as it is: anything but a token could rewrite it.
  if (!http::isToken(r.method)) return fail("invalid method");
  auto lane = takeLane();
  if (!lane) return fail("out of memory");
  CURL* e = lane->easy;

  Exchange x(w, r);
  std::string url = outgoingURL(target_, r.url);
  lane->errbuf[0] = '\0';

  // Room for the page's fields at most, and the lines added here.
  std::size_t bytes = target_.authority.size() + 48;
  for (const auto& [name, value] : r.headers.entries()) bytes += name.size() + value.size() + 3;
  HeaderLines headers(r.headers.entries().size() + 4, bytes);
  headers.add("Host", ": ", target_.authority);
  forEachOutgoingHeader(r.headers, [&](std::string_view name, std::string_view value) {
    // "Name:" would remove a field; "Name;" sends it with an empty value.
    if (value.empty()) {
      headers.add(name, ";");
    } else {
      headers.add(name, ": ", value);
    }
  });
  // libcurl adds Accept on its own; the page did not send it.
  if (!r.headers.has("Accept")) headers.add("Accept", ":");

  // The lane keeps the options every request shares (setUp); what differs between requests is
  // set here, each time, so that nothing of the previous request carries over.
  const http::CurlApi& curl = http::curl();
  curl.easy_setopt(e, CURLOPT_URL, url.c_str());
  curl.easy_setopt(e, CURLOPT_HEADERDATA, &x);
  curl.easy_setopt(e, CURLOPT_WRITEDATA, &x);
  curl.easy_setopt(e, CURLOPT_READDATA, &x);

  // Upload first: switching it sets the method, which NOBODY then adjusts for HEAD.
  BodyPlan plan;
  if (r.method != "HEAD") plan = planBody(x);
  // And Expect, with a body of its own choosing (100-continue).
  if (plan.upload && !r.headers.has("Expect")) headers.add("Expect", ":");
  curl.easy_setopt(e, CURLOPT_HTTPHEADER, headers.list());
  curl.easy_setopt(e, CURLOPT_UPLOAD, plan.upload ? 1L : 0L);
  curl.easy_setopt(e, CURLOPT_INFILESIZE_LARGE, plan.upload ? plan.length : curl_off_t{-1});
  curl.easy_setopt(e, CURLOPT_NOBODY, r.method == "HEAD" ? 1L : 0L);
  // With UPLOAD libcurl would say PUT; the page's method is sent as it is.
  const bool custom = r.method != "HEAD" && (plan.upload || r.method != "GET");
  curl.easy_setopt(e, CURLOPT_CUSTOMREQUEST, custom ? r.method.c_str() : nullptr);

  CURLM* m = lane->multi;
  auto waker = std::make_shared<Waker>();
  waker->attach(m);
  if (r.cancel) r.cancel->onCancel([waker] { waker->wake(); });

  CURLcode result = CURLE_OK;
  if (curl.multi_add_handle(m, e) != CURLM_OK) {
    result = CURLE_FAILED_INIT;
  } else {
    int running = 1;
    while (running) {
      if (curl.multi_perform(m, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      if (!running || x.cancelled()) break;
      curl.multi_poll(m, nullptr, 0, 1000, nullptr);
    }
    int queued = 0;
    while (CURLMsg* msg = curl.multi_info_read(m, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) result = msg->data.result;
    }
    if (running) result = CURLE_ABORTED_BY_CALLBACK;
    // Removing an unfinished transfer closes its connection, so the server sees the page go.
    curl.multi_remove_handle(m, e);
  }
  waker->attach(nullptr);

  std::string failure;
  if (x.headSent) {
    // A failure while copying the body ends the answer where it stands, marked as broken so
    // that the page does not take the part for the whole.
    if (result != CURLE_OK) w.abort();
  } else if (result == CURLE_OK) {
    failure = "malformed HTTP response";
  } else if (x.cancelled()) {
    failure = "request abandoned by the client";
  } else if (x.readFailed) {
    failure = "reading the request body failed";
  } else {
    failure = lane->errbuf[0] ? lane->errbuf : curl.easy_strerror(result);
  }
  returnLane(std::move(lane));
  if (!failure.empty()) fail(failure);
}

}  // namespace tovra::proxy
