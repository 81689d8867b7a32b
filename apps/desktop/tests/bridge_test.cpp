/*
 * Checks the three bridge handlers, openExternal, configFromSPA and autostart, alone and through
 * App::ServeHTTP. Every change needs POST with X-Tovra-Bridge exactly 1, while reads answer any
 * method. Opened records what the App asks the host to open, and a MemoryRegistry stands in for
 * the launch-at-login store. Config files are read and written under the fixture's TempHome, so
 * loadConfig and save see only this test's files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "bridge.h"
#include "config.h"
#include "recorder.h"
#include "support/memory_registry.h"
#include "temp_home.h"

namespace tovra {
namespace {

using namespace std::chrono_literals;
using testing::Recorder;
using testing::request;

// Records what the shell asks the window host to open. openURL runs on a thread of its own that
// may outlive the test's objects, so it holds the record by a shared pointer.
class Opened {
 public:
  // The lambda copies the shared State pointer, so a late call still writes into live state after
  // the Opened object is gone.
  HostOps hostOps() const {
    HostOps ops;
    ops.setTitle = [](host::Context*, const std::string&) {};
    ops.openURL = [state = state_](host::Context* ctx, const std::string& url) {
      std::lock_guard lock(state->mu);
      state->urls.push_back(url);
      state->contexts.push_back(ctx);
      state->cv.notify_all();
    };
    return ops;
  }
  // Waits up to 5 s for n opened URLs, then returns all seen so far.
  std::vector<std::string> waitFor(std::size_t n) const {
    // wait_for with a predicate returns after 5 s even if fewer URLs arrived; the caller's
    // comparison then fails instead of the test hanging.
    std::unique_lock lock(state_->mu);
    state_->cv.wait_for(lock, 5s, [&] { return state_->urls.size() >= n; });
    return state_->urls;
  }
  std::vector<host::Context*> contexts() const {
    std::lock_guard lock(state_->mu);
    return state_->contexts;
  }

 private:
  // One mutex guards both vectors, so urls[i] and contexts[i] always come from the same call.
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> urls;
    std::vector<host::Context*> contexts;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Any non-null handle will do: the core never looks inside it.
int contextObject;
host::Context* const fakeContext = reinterpret_cast<host::Context*>(&contextObject);

constexpr const char* exePath = "/opt/tovra/tovra";

// newApp reads registry when it runs, so tests that replace registry must do so before building
// the App.
struct Bridge : ::testing::Test {
  testing::TempHome home;
  Opened opened;
  std::shared_ptr<runkey::MemoryRegistry> registry = std::make_shared<runkey::MemoryRegistry>();

  // bundled picks between the test bundle and none, which decides whether an offline choice can
  // succeed.
  std::unique_ptr<App> newApp(Config cfg, bool bundled = true) {
    auto runKey = std::make_shared<runkey::RegistryRunKey>(
        registry, [] { return std::expected<std::string, std::string>(exePath); });
    return std::make_unique<App>(std::move(cfg), bundled ? testing::bundledWeb() : nullptr,
                                 opened.hostOps(), std::move(runKey));
  }

  // A plain call without the bridge header, for the paths that must still read.
  static std::unique_ptr<Recorder> call(const http::Handler& h, std::string method,
                                        std::string_view target) {
    auto w = std::make_unique<Recorder>();
    h(*w, request(std::move(method), target));
    return w;
  }

  // A deliberate call of the web client: POST with the bridge header.
  static std::unique_ptr<Recorder> bridgeCall(const http::Handler& h, std::string_view target) {
    auto w = std::make_unique<Recorder>();
    h(*w, bridgeRequest(target));
    return w;
  }

  // A POST carrying X-Tovra-Bridge: 1, the only form that may change anything; body is for the
  // form-body tests.
  static http::Request bridgeRequest(std::string_view target, std::string body = "") {
    http::Request r = request("POST", target, std::move(body));
    r.headers.set("X-Tovra-Bridge", "1");
    return r;
  }

  // Errors are plain text with nosniff and a trailing newline.
  static void expectError(const std::unique_ptr<Recorder>& w, int status, const std::string& text) {
    EXPECT_EQ(w->status(), status);
    EXPECT_EQ(w->header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(w->header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(w->body(), text + "\n");
  }

  static void expectJSON(const std::unique_ptr<Recorder>& w, const std::string& text) {
    EXPECT_EQ(w->status(), 200);
    EXPECT_EQ(w->header("Content-Type"), "application/json");
    EXPECT_EQ(w->body(), text + "\n");
  }
};

TEST_F(Bridge, OpenChecksTheAddressAndOpensItAsGiven) {
  struct Case {
    const char* server;
    const char* query;
    const char* error;   // empty: 204
    const char* opened;  // for 204
  };
  const Case cases[] = {
      // A path means the same path on the server, whose trailing slashes go first.
      {"https://srv.example.com//", "?u=%2Fconnect%3Fcode%3Dab", "",
       "https://srv.example.com/connect?code=ab"},
      {"http://127.0.0.1:8787/base", "?u=%2Fapi%2Fx", "", "http://127.0.0.1:8787/base/api/x"},
      {"", "?u=https%3A%2F%2Fexample.com%2Fdocs%3Fa%3D1%26b%3D2", "",
       "https://example.com/docs?a=1&b=2"},
      // The text is opened as typed, not as the parser would write it back.
      {"", "?u=HTTPS%3A%2F%2FExample.com%2FA%2F..%2FB", "", "HTTPS://Example.com/A/../B"},
      {"", "?u=http%3A%2F%2Fx.example&u=mailto%3Aa%40b", "", "http://x.example"},
      {"https://srv.example.com", "?u=%2F%2Fevil.example%2Fx", "bad url", ""},
      {"", "?u=mailto%3Aa%40example.com", "bad url", ""},
      {"", "?u=file%3A%2F%2F%2Fetc%2Fpasswd", "bad url", ""},
      {"", "?u=javascript%3Aalert(1)", "bad url", ""},
      {"", "?u=ftp%3A%2F%2Fexample.com%2F", "bad url", ""},
      {"", "?u=example.com", "bad url", ""},
      {"", "?u=http%3A%2F%2F", "bad url", ""},
      {"", "?u=http%3A%2F%2F%2Fpath", "bad url", ""},
      {"", "?u=http%3A%2Fexample.com", "bad url", ""},
      {"", "?u=http%3A%2F%2Fexa%0Ample.com", "bad url", ""},
      // Judged as a browser judges it, and refused where parsers disagree on the host.
      {"", "?u=https%3A%2F%2Fexample.com%5C%40evil.com%2F", "bad url", ""},
      {"", "?u=https%3A%2F%2Fexample.com%3A99999%2F", "bad url", ""},
      {"", "?u=https%3A%2F%2Fexample.com%3A8x%2F", "bad url", ""},
      {"", "?u=https%3A%2F%2Fex%20ample.com%2F", "bad url", ""},
      {"", "?u=https%3A%2F%2Fuser%40%2Fpath", "bad url", ""},
      {"", "?u=https%3A%2F%2Fexample.com%3A65535%2Fa", "", "https://example.com:65535/a"},
      {"", "?u=https%3A%2F%2Fexample.com%3A%2Fa", "", "https://example.com:/a"},
      {"", "?u=http%3A%2F%2F%5B%3A%3A1%5D%3A8080%2Fx", "", "http://[::1]:8080/x"},
      {"", "?u=https%3A%2F%2Fme%40example.com%2F", "", "https://me@example.com/"},
      {"", "?u=", "bad url", ""},
      {"", "", "bad url", ""},
      {"", "?u=%2Fconnect", "no server configured", ""},
  };
  // Collects only the expected openings; they may arrive in any order, hence the sort of both
  // lists before comparing.
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " " + c.query);
    auto app = newApp({.ServerURL = c.server, .Offline = false});
    // startup supplies the context openURL receives; before it, opening does nothing.
    app->startup(fakeContext);
    auto w = bridgeCall(openExternal(*app), std::string("/~desktop-open") + c.query);
    if (*c.error) {
      expectError(w, 400, c.error);
    } else {
      EXPECT_EQ(w->status(), 204);
      EXPECT_EQ(w->body(), "");
      expected.push_back(c.opened);
    }
  }
  auto urls = opened.waitFor(expected.size());
  std::ranges::sort(urls);
  std::ranges::sort(expected);
  EXPECT_EQ(urls, expected);
  // Every opening carries the context given to startup.
  for (host::Context* ctx : opened.contexts()) EXPECT_EQ(ctx, fakeContext);
}

// The early request still answers 204 but opens nothing; only the one after startup arrives.
TEST_F(Bridge, OpenBeforeStartupOpensNothing) {
  auto app = newApp({});
  auto open = openExternal(*app);
  EXPECT_EQ(bridgeCall(open, "/~desktop-open?u=https%3A%2F%2Fearly.example")->status(), 204);
  app->startup(fakeContext);
  EXPECT_EQ(bridgeCall(open, "/~desktop-open?u=https%3A%2F%2Flate.example")->status(), 204);
  EXPECT_EQ(opened.waitFor(1), std::vector<std::string>{"https://late.example"});
}

TEST_F(Bridge, ConfigReadsTheChoiceInUse) {
  struct Case {
    Config cfg;
    const char* json;
  };
  const Case cases[] = {
      {{}, R"({"offline":false,"server_url":""})"},
      {{.ServerURL = "", .Offline = true}, R"({"offline":true,"server_url":""})"},
      {{.ServerURL = "https://srv.example.com/a?x=<b>&y", .Offline = false},
       R"({"offline":false,"server_url":"https://srv.example.com/a?x=\u003cb\u003e\u0026y"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto app = newApp(c.cfg);
    // Empty parameters are a read too, for every method.
    expectJSON(call(configFromSPA(*app), "GET", "/~desktop-config"), c.json);
    // Empty parameters count as no choice, so even a POST without the bridge header just reads.
    expectJSON(call(configFromSPA(*app), "POST", "/~desktop-config?server_url=&offline="), c.json);
  }
}

TEST_F(Bridge, ConfigAppliesAChoice) {
  struct Case {
    const char* query;
    bool bundled;
    const char* error;  // empty: 204
    ContentMode mode;
    const char* serverURL;
  };
  const Case cases[] = {
      {"?offline=0", true, "invalid server URL", ContentMode::Setup, ""},
      {"?server_url=%20%20", true, "invalid server URL", ContentMode::Setup, ""},
      {"?server_url=&offline=1", true, "", ContentMode::Offline, ""},
      {"?offline=1", false, "offline bundle not included in this build", ContentMode::Setup, ""},
      {"?server_url=%20tovra.example.com%3A8443%2Fbase%2F%2F%20", true, "", ContentMode::Server,
       "https://tovra.example.com:8443/base"},
      {"?server_url=x&offline=true", true, "", ContentMode::Server, "https://x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // A TempHome per case, so loadConfig below reads only what this case saved.
    testing::TempHome caseHome;
    auto app = newApp({}, c.bundled);
    auto w = bridgeCall(configFromSPA(*app), std::string("/~desktop-config") + c.query);
    if (*c.error) {
      expectError(w, 400, c.error);
    } else {
      EXPECT_EQ(w->status(), 204);
      EXPECT_EQ(w->body(), "");
    }
    EXPECT_EQ(contentMode(app->config()), c.mode);
    EXPECT_EQ(app->config().ServerURL, c.serverURL);
    // The saved file must match the applied choice, and for a refused one still read as setup
    // mode.
    EXPECT_EQ(loadConfig().ServerURL, c.serverURL) << "saved as applied";
    EXPECT_EQ(contentMode(loadConfig()), c.mode);
  }
}

TEST_F(Bridge, ConfigReportsAFailedSave) {
  // A file replaces the config folder, so saving fails and the handler answers 400 with the save
  // error.
  std::filesystem::remove_all(home.configHome);
  { std::ofstream(home.configHome) << "not a folder"; }
  auto app = newApp({});
  auto w = bridgeCall(configFromSPA(*app), "/~desktop-config?server_url=tovra.example.com");
  EXPECT_EQ(w->status(), 400);
  EXPECT_TRUE(w->body().starts_with("could not save config: ")) << w->body();
}

TEST_F(Bridge, AutostartSwitchesOnlyOnPost) {
  using runkey::RegistryValue;
  using runkey::ValueType;
  const std::string quoted = std::string("\"") + exePath + "\"";
  struct Case {
    const char* name;
    std::optional<RegistryValue> before;
    const char* method;
    const char* query;
    const char* json;
    std::optional<std::string> after;  // the value "Tovra" afterwards
  };
  const RegistryValue other{ValueType::String, "\"C:\\Other\\other.exe\""};
  // POST switches on only for enabled=1; any other value or none switches off and deletes even
  // another program's value. GET, PUT and a lower-case post only read, and the read reports
  // another program's value as on.
  const Case cases[] = {
      {"POST without parameters switches off", other, "POST", "", "false", std::nullopt},
      {"POST enabled=1 switches on", std::nullopt, "POST", "?enabled=1", "true", quoted},
      {"POST enabled=true switches off", other, "POST", "?enabled=true", "false", std::nullopt},
      {"GET only reads", std::nullopt, "GET", "?enabled=1", "false", std::nullopt},
      {"GET reads another program's value as on", other, "GET", "", "true", other.text},
      {"PUT only reads", std::nullopt, "PUT", "?enabled=1", "false", std::nullopt},
      {"the method must be exactly POST", std::nullopt, "post", "?enabled=1", "false",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registry = std::make_shared<runkey::MemoryRegistry>();
    if (c.before) registry->put("Tovra", *c.before);
    auto app = newApp({});
    http::Request r = request(c.method, std::string("/~desktop-autostart") + c.query);
    r.headers.set("X-Tovra-Bridge", "1");
    auto w = std::make_unique<Recorder>();
    // autostart(*app) builds the handler, which is then called with the recorder and request.
    autostart (*app)(*w, r);
    expectJSON(w, std::string(R"({"enabled":)") + c.json + R"(,"supported":true})");
    auto value = registry->get("Tovra");
    EXPECT_EQ(value ? std::optional(value->text) : std::nullopt, c.after);
  }
}

// enabled=1 in a form body is ignored: only the query is read, so this POST switches off.
TEST_F(Bridge, AutostartReadsTheSwitchFromTheQueryNotTheBody) {
  auto app = newApp({});
  http::Request r = bridgeRequest("/~desktop-autostart", "enabled=1");
  r.headers.set("Content-Type", "application/x-www-form-urlencoded");
  auto w = std::make_unique<Recorder>();
  autostart (*app)(*w, r);
  expectJSON(w, R"({"enabled":false,"supported":true})");
}

// Content shown in the window (an image, a link, a form) can send GET and form POSTs but never the
// bridge header: nothing but a deliberate call may change the mode, open a tab or switch launch
// at login.
TEST_F(Bridge, OnlyADeliberateCallChangesAnything) {
  struct Call {
    const char* method;
    std::optional<std::string> header;  // X-Tovra-Bridge
  };
  // The header must be exactly 1, so empty, 0, true and ' 1' are refused, and the method must be
  // POST in upper case.
  const Call refused[] = {
      {"GET", std::nullopt},  {"GET", "1"},  {"HEAD", "1"},    {"PUT", "1"},
      {"POST", std::nullopt}, {"POST", "0"}, {"POST", "true"}, {"POST", ""},
      {"POST", " 1"},         {"post", "1"}, {"DELETE", "1"},
  };
  const std::string targets[] = {
      "/~desktop-open?u=https%3A%2F%2Fattacker.example%2F",
      "/~desktop-config?server_url=attacker.example",
      "/~desktop-config?offline=1",
      "/~desktop-autostart?enabled=1",
  };
  // The exact bytes save writes for this config; comparing them afterwards shows no refused call
  // rewrote the file.
  const std::string fileBefore =
      std::string("{\n  \"server_url\": \"https://srv.example\",\n") + "  \"offline\": false\n}";
  ASSERT_TRUE(save({.ServerURL = "https://srv.example", .Offline = false}));
  auto app = newApp({.ServerURL = "https://srv.example", .Offline = false});
  app->startup(fakeContext);
  for (const auto& target : targets) {
    for (const auto& c : refused) {
      SCOPED_TRACE(target + " " + c.method + " " + c.header.value_or("(none)"));
      http::Request r = request(c.method, target);
      if (c.header) r.headers.set("X-Tovra-Bridge", *c.header);
      auto w = std::make_unique<Recorder>();
      app->ServeHTTP(*w, r);
      // The autostart path answers any non-POST method with a read, so those calls get its JSON
      // instead of 403; a POST without the right header is refused like every other path.
      if (target.starts_with("/~desktop-autostart") && std::string_view(c.method) != "POST") {
        // Any other method only reads.
        expectJSON(w, R"({"enabled":false,"supported":true})");
      } else {
        expectError(w, 403, "bridge calls need POST with X-Tovra-Bridge");
      }
    }
  }
  // A form post from a page carries the choice in its body, and no bridge header.
  http::Request form = request("POST", "/~desktop-config", "offline=1");
  // A form body with the right content type still lacks the header and is refused.
  form.headers.set("Content-Type", "application/x-www-form-urlencoded");
  auto w = std::make_unique<Recorder>();
  app->ServeHTTP(*w, form);
  expectError(w, 403, "bridge calls need POST with X-Tovra-Bridge");

  // Nothing was changed: config, saved file and registry are as before.
  EXPECT_EQ(app->config().ServerURL, "https://srv.example");
  EXPECT_FALSE(app->config().Offline);
  std::ifstream in(*configPath());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fileBefore);
  EXPECT_FALSE(registry->get("Tovra"));

  // The same calls made on purpose act.
  EXPECT_EQ(bridgeCall(configFromSPA(*app), "/~desktop-config?server_url=other.example")->status(),
            204);
  EXPECT_EQ(app->config().ServerURL, "https://other.example");
  EXPECT_EQ(bridgeCall(autostart(*app), "/~desktop-autostart?enabled=1")->status(), 200);
  EXPECT_TRUE(registry->get("Tovra"));
  EXPECT_EQ(bridgeCall(openExternal(*app), "/~desktop-open?u=https%3A%2F%2Fok.example")->status(),
            204);
  EXPECT_EQ(opened.waitFor(1), std::vector<std::string>{"https://ok.example"});
}

// Reads need no header: GET, HEAD, POST and PUT all return the config, and empty parameters still
// read.
TEST_F(Bridge, ReadsStayOpenToEveryMethod) {
  auto app = newApp({.ServerURL = "https://srv.example", .Offline = false});
  for (const char* method : {"GET", "HEAD", "POST", "PUT"}) {
    SCOPED_TRACE(method);
    expectJSON(call(configFromSPA(*app), method, "/~desktop-config"),
               R"({"offline":false,"server_url":"https://srv.example"})");
    expectJSON(call(configFromSPA(*app), method, "/~desktop-config?server_url=&offline="),
               R"({"offline":false,"server_url":"https://srv.example"})");
  }
  expectJSON(call(autostart(*app), "GET", "/~desktop-autostart?enabled=1"),
             R"({"enabled":false,"supported":true})");
}

// The choice may come in a form body; one that broke off mid-way applies nothing.
TEST_F(Bridge, ConfigTakesAFormBodyAndAppliesNoPartOfABrokenOne) {
  auto app = newApp({});
  http::Request r = bridgeRequest("/~desktop-config", "server_url=form.example%2Fbase");
  r.headers.set("Content-Type", "application/x-www-form-urlencoded");
  auto w = std::make_unique<Recorder>();
  configFromSPA (*app)(*w, r);
  EXPECT_EQ(w->status(), 204);
  EXPECT_EQ(app->config().ServerURL, "https://form.example/base");

  http::Request broken = bridgeRequest("/~desktop-config", "server_url=form.exam");
  broken.headers.set("Content-Type", "application/x-www-form-urlencoded");
  // Cancelling before the read makes the body count as broken off; the handler answers 400 and
  // neither memory nor file changes.
  broken.cancel->cancel();  // the page went away before the whole body arrived
  w = std::make_unique<Recorder>();
  configFromSPA (*app)(*w, broken);
  EXPECT_EQ(w->status(), 400);
  EXPECT_EQ(app->config().ServerURL, "https://form.example/base");
  EXPECT_EQ(loadConfig().ServerURL, "https://form.example/base");
}

TEST_F(Bridge, AutostartFailuresAnswer500) {
  using Call = runkey::MemoryRegistry::Call;
  auto app = newApp({});
  auto handler = autostart(*app);

  // A failing write answers 500 with the registry's text and stores nothing; a DWORD value makes
  // even a GET read fail with 500.
  registry->failOn(Call::SetString, "Access is denied.");
  expectError(bridgeCall(handler, "/~desktop-autostart?enabled=1"), 500, "Access is denied.");
  EXPECT_FALSE(registry->get("Tovra"));

  registry->clearFailures();
  registry->put("Tovra", {runkey::ValueType::DWord, ""});
  expectError(call(handler, "GET", "/~desktop-autostart"), 500, "unexpected key value type");
}

// The answer to an open request never waits for the browser launch.
TEST(BridgeConcurrent, OpenAnswersBeforeTheLaunchReturns) {
  testing::TempHome home;
  std::promise<void> release;
  // openURL blocks until release is set; if the handler waited for it, the call below would never
  // return, since release is set only after it.
  std::shared_future<void> released = release.get_future().share();
  auto launched = std::make_shared<std::promise<std::string>>();
  auto url = launched->get_future();
  HostOps ops;
  ops.setTitle = [](host::Context*, const std::string&) {};
  ops.openURL = [released, launched](host::Context*, const std::string& u) {
    released.wait();
    launched->set_value(u);
  };
  auto runKey = std::make_shared<runkey::RegistryRunKey>(
      std::make_shared<runkey::MemoryRegistry>(),
      [] { return std::expected<std::string, std::string>(exePath); });
  App app({}, nullptr, ops, runKey);
  app.startup(fakeContext);

  Recorder w;
  http::Request r = request("POST", "/~desktop-open?u=https%3A%2F%2Fslow.example");
  r.headers.set("X-Tovra-Bridge", "1");
  openExternal(app)(w, r);
  EXPECT_EQ(w.status(), 204);  // answered while the launch is still blocked

  release.set_value();
  // Once released, the launch must finish within 5 s with the requested URL.
  ASSERT_EQ(url.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(url.get(), "https://slow.example");
}

}  // namespace
}  // namespace tovra
