/*
 * Binds a loopback socket, filters requests by Host, and serves each accepted connection on its
 * own detached thread. start() creates the socket and the shared HangupWatcher before the
 * constructor launches acceptLoop, which waits in poll on the listening socket and the wake
 * eventfd. Each accepted socket is recorded in the shared Connections set and counter, so stop()
 * can shut them down and then wait until the last connection thread has counted itself out.
 */
#include "host/serve/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "host/serve/connection.h"

namespace tovra::host::serve {

std::expected<std::uint16_t, std::string> parseListenAddress(std::string_view address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) {
    return std::unexpected("listen address must be 127.0.0.1:PORT, got \"" + std::string(address) +
                           "\"");
  }
  const std::string_view host = address.substr(0, colon);
  const std::string_view port = address.substr(colon + 1);
  if (host != "127.0.0.1" && host != "localhost") {
    return std::unexpected("tovra-serve listens on 127.0.0.1 only, not \"" + std::string(host) +
                           "\"");
  }
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars must consume the whole port: "80x" stops early and "" fails, so both are refused,
  // and "70000" parses but is over 65535; "0" passes and lets start pick a free port.
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535) {
    return std::unexpected("invalid port \"" + std::string(port) + "\"");
  }
  return static_cast<std::uint16_t>(value);
}

bool isOwnHost(std::string_view host, std::uint16_t port) {
  // For port 8080, "LocalHost:8080" leaves "LocalHost", which matches case-insensitively; a Host
  // with no port or another port never matches.
  const std::string suffix = ":" + std::to_string(port);
  if (!host.ends_with(suffix)) return false;
  host.remove_suffix(suffix.size());
  return host == "127.0.0.1" || http::equalFold(host, "localhost");
}

http::Handler refuseOtherHosts(std::uint16_t port, http::Handler handler) {
  return [port, handler = std::move(handler)](http::ResponseWriter& w, const http::Request& r) {
    // A client that names no host (HTTP/1.0) is no page of another site: browsers always do.
    if (!r.host.empty() && !isOwnHost(r.host, port)) {
      http::error(
          w,
          "misdirected request: this listener answers 127.0.0.1:" + std::to_string(port) + " only",
          421);
      return;
    }
    handler(w, r);
  };
}

std::expected<std::unique_ptr<Listener>, std::string> Listener::start(std::uint16_t port,
                                                                      http::Handler handler) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::unexpected(std::string("socket: ") + std::strerror(errno));
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
    std::string err = "listen 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return std::unexpected(err);
  }
  // Reads back the bound port, which differs from port when 0 asked the kernel to choose one.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  auto hangups = HangupWatcher::start();
  if (!hangups) {
    ::close(fd);
    return std::unexpected(hangups.error());
  }
  return std::unique_ptr<Listener>(
      new Listener(fd, ntohs(addr.sin_port), std::move(handler), std::move(*hangups)));
}

Listener::Listener(int fd, std::uint16_t port, http::Handler handler,
                   std::shared_ptr<HangupWatcher> hangups)
    : listenFd_(fd),
      wakeFd_(::eventfd(0, EFD_CLOEXEC)),
      port_(port),
      handler_(refuseOtherHosts(port, std::move(handler))),
      hangups_(std::move(hangups)) {
  // Started last, once every member it uses is initialised.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

Listener::~Listener() {
  stop();
  ::close(listenFd_);
  ::close(wakeFd_);
}

void Listener::stop() {
  // Only the first call writes the eventfd; a later call, such as the destructor after an explicit
  // stop, still joins and waits, and both return at once.
  if (!stopping_.exchange(true)) {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
  }
  if (acceptor_.joinable()) acceptor_.join();
  std::unique_lock lock(conns_->mu);
  // Shutdown rather than close: the connection thread still owns and closes its descriptor, while
  // its blocked reads end and its running request sees cancellation.
  for (int fd : conns_->open) ::shutdown(fd, SHUT_RDWR);
  conns_->idle.wait(lock, [&] { return conns_->running == 0; });
}

void Listener::acceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The eventfd is never read, so once written it stays readable and the loop ends at once.
    if (fds[1].revents) return;
    // The listening socket is nonblocking, so an accept that finds no pending connection fails
    // with EAGAIN and the loop polls again.
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors: wait a little instead of spinning on a listener that stays readable.
      if (errno == EMFILE || errno == ENFILE)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
      std::lock_guard lock(conns_->mu);
      conns_->open.insert(fd);
      ++conns_->running;
    }
    // The thread holds its own copies of the shared pointers; it erases and closes its socket
    // under the lock, so stop's shutdown loop never meets a number that was closed and reused.
    std::thread([conns = conns_, handler = handler_, hangups = hangups_, fd] {
      Connection(fd, handler, *hangups).run();
      std::lock_guard lock(conns->mu);
      conns->open.erase(fd);
      ::close(fd);
      if (--conns->running == 0) conns->idle.notify_all();
    }).detach();
  }
}

}  // namespace tovra::host::serve
