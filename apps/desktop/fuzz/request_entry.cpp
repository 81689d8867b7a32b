// The request entry: any method, target, header fields and body, in each content mode. Besides
// crashes and sanitizer reports it checks the bridge's promise: outside setup mode nothing but a
// deliberate bridge call (POST with X-Tovra-Bridge: 1) changes the choice in use.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include "app.h"
#include "bridge.h"
#include "fuzz_env.h"
#include "recorder.h"

namespace {

using namespace tovra;

std::shared_ptr<const bundle::WebFS> tree() {
  static const std::string index = "<!doctype html><title>Tovra</title>";
  static auto fs = std::make_shared<const bundle::WebFS>(
      std::map<std::string, std::string_view>{{"web/dist/index.html", index},
                                              {"web/dist/favicon.svg", "<svg/>"},
                                              {"web/dist/assets/app.js", "1"},
                                              {"web/dist/assets/app.css", "a{}"}});
  return fs;
}

Config modeConfig(int mode) {
  switch (mode) {
    case 0:
      return {};
    case 1:
      return {.ServerURL = "", .Offline = true};
    default:
      // A server that is never there: forwarding fails at once with 502.
      return {.ServerURL = "http://127.0.0.1:9", .Offline = false};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::useTemporaryHome();
  FuzzedDataProvider in(data, size);
  const Config before = modeConfig(in.ConsumeIntegralInRange(0, 2));
  App app(before, tree(), HostOps{}, std::make_shared<fuzz::InertRunKey>());

  http::Request r;
  r.method = in.PickValueInArray({"GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS", "post"});
  auto url = http::parseTarget(in.ConsumeRandomLengthString(512));
  if (!url) return 0;  // hosts answer 400 before the entry is reached
  r.url = std::move(*url);
  r.host = "app";
  const int fields = in.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < fields; ++i) {
    std::string name = in.PickValueInArray(
        {"X-Tovra-Bridge", "Content-Type", "Range", "If-None-Match", "Accept", "Content-Length"});
    r.headers.add(name, in.ConsumeRandomLengthString(64));
  }
  r.body = std::make_shared<http::StringBody>(in.ConsumeRemainingBytesAsString());

  testing::Recorder w;
  app.ServeHTTP(w, r);
  if (w.status() < 100 || w.status() > 599) std::abort();
  if (contentMode(before) != ContentMode::Setup && !isBridgeCall(r) && app.config() != before) {
    std::abort();  // content could change the server without the bridge header
  }
  return 0;
}
