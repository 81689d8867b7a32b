#include "host/serve/hangup.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tovra::host::serve {

std::expected<std::unique_ptr<HangupWatcher>, std::string> HangupWatcher::start() {
  int epollFd = ::epoll_create1(EPOLL_CLOEXEC);
  if (epollFd < 0) return std::unexpected(std::string("epoll: ") + std::strerror(errno));
  int wakeFd = ::eventfd(0, EFD_CLOEXEC);
  if (wakeFd < 0) {
    std::string err = std::string("eventfd: ") + std::strerror(errno);
    ::close(epollFd);
    return std::unexpected(err);
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = 0;  // ids of watches start at 1
  if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &ev) != 0) {
    std::string err = std::string("epoll: ") + std::strerror(errno);
    ::close(epollFd);
    ::close(wakeFd);
    return std::unexpected(err);
  }
  return std::unique_ptr<HangupWatcher>(new HangupWatcher(epollFd, wakeFd));
}

HangupWatcher::HangupWatcher(int epollFd, int wakeFd) : epollFd_(epollFd), wakeFd_(wakeFd) {
  thread_ = std::thread([this] { loop(); });
}

HangupWatcher::~HangupWatcher() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
  thread_.join();
  ::close(epollFd_);
  ::close(wakeFd_);
}

std::shared_ptr<HangupWatcher::Watch> HangupWatcher::watch(int fd) {
  auto w = std::make_shared<Watch>();
  w->fd_ = fd;
  std::lock_guard lock(mu_);
  w->id_ = nextId_++;
  // One-shot: a hang-up is for good, so the first report is the only one needed (and a level-
  // triggered report would otherwise repeat until the connection is closed).
  epoll_event ev{};
  ev.events = EPOLLRDHUP | EPOLLONESHOT;  // EPOLLHUP and EPOLLERR are always reported
  ev.data.u64 = w->id_;
  if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) return nullptr;
  watches_.emplace(w->id_, w);
  return w;
}

void HangupWatcher::unwatch(const std::shared_ptr<Watch>& w) {
  std::lock_guard lock(mu_);
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, w->fd_, nullptr);
  watches_.erase(w->id_);
}

void HangupWatcher::loop() {
  std::vector<epoll_event> events(64);
  while (true) {
    int n = ::epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < n; ++i) {
      const std::uint64_t id = events[i].data.u64;
      if (id == 0) return;  // woken to stop
      std::shared_ptr<Watch> w;
      {
        // Looked up by id: a report may arrive after its connection was unwatched.
        std::lock_guard lock(mu_);
        auto it = watches_.find(id);
        if (it != watches_.end()) w = it->second;
      }
      if (w) w->hungUp();
    }
  }
}

void HangupWatcher::Watch::arm(std::shared_ptr<http::CancelSignal> cancel) {
  std::lock_guard lock(mu_);
  current_ = std::move(cancel);
  if (hungUp_) current_->cancel();
}

void HangupWatcher::Watch::disarm() {
  std::lock_guard lock(mu_);
  current_.reset();
}

// Cancels under the lock, so that disarm() returning means no cancellation is on its way.
void HangupWatcher::Watch::hungUp() {
  std::lock_guard lock(mu_);
  hungUp_ = true;
  if (current_) current_->cancel();
}

}  // namespace tovra::host::serve
