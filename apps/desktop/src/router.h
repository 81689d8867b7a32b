// The shell's router: exact paths first, then one catch-all, behind a clean-path redirect.
#pragma once

#include <map>
#include <string>

#include "http/http.h"

namespace tovra {

class Router {
 public:
  // Answers exactly this path (no trailing slash, no further segment), for every method.
  void exact(std::string path, http::Handler handler);
  // Answers every path that no exact route takes.
  void fallback(http::Handler handler);

  // A path with a doubled slash or a "." or ".." segment is redirected (301) to its clean form,
  // query kept, and no handler runs. Only the path as sent counts: percent-encoded dots are left
  // for the handlers, which must not trust the decoded path.
  void serve(http::ResponseWriter& w, const http::Request& r) const;

 private:
  std::map<std::string, http::Handler, std::less<>> exact_;
  http::Handler fallback_;
};

}  // namespace tovra
