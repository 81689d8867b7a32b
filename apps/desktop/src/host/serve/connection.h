// One client connection of the loopback listener: reads requests with Beast's parser, runs the
// handler for each, and writes its answer with HTTP/1.1 framing.
#pragma once

#include "host/serve/hangup.h"
#include "http/http.h"

namespace tovra::host::serve {

class Connection {
 public:
  // fd is a connected socket; the caller closes it after run(). hangups tells the running
  // request when the client goes away.
  Connection(int fd, http::Handler handler, HangupWatcher& hangups)
      : fd_(fd), handler_(std::move(handler)), hangups_(hangups) {}
  // Serves requests until the client closes, an error occurs, or an answer ends the connection.
  void run();

 private:
  int fd_;
  http::Handler handler_;
  HangupWatcher& hangups_;
};

}  // namespace tovra::host::serve
