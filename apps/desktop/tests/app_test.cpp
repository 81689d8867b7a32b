/*
 * Drives App::ServeHTTP through a recording writer to check which handler each mode puts behind
 * each path, that path cleaning and the bridge paths come before any mode, and how applyChoice
 * validates, saves and swaps the router. Each test points XDG_CONFIG_HOME at its own temporary
 * folder, so saved configuration lands in dir_, and builds the App with a run key that changes
 * nothing. Responses are compared whole as Answer values, so a test can prove two handlers give
 * the same reply without spelling out its content.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "app.h"
#include "bridge.h"
#include "recorder.h"
#include "setup.h"
#include "temp_env.h"

namespace tovra {
namespace {

namespace fs = std::filesystem;

// Reports autostart off and accepts any switch without effect.
class NoRunKey final : public RunKey {
 public:
  std::expected<bool, std::string> autostartEnabled() override { return false; }
  std::expected<void, std::string> setAutostart(bool) override { return {}; }
};

// The bundle's index; offline mode returns it for paths without a file, such as /app/p/1 or
// /~desktop-config/.
const std::string kIndex = "<!doctype html><title>Tovra</title><div id=\"root\"></div>";
const std::string kScript = "console.log(1)";

// The map holds views into kIndex and kScript, which as globals outlive every bundle built here.
std::shared_ptr<const bundle::WebFS> bundleTree() {
  return std::make_shared<const bundle::WebFS>(std::map<std::string, std::string_view>{
      {"web/dist/index.html", kIndex}, {"web/dist/assets/index-abc.js", kScript}});
}

struct Answer {
  int status;
  std::string type;
  std::string body;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << a.status << " [" << a.type << "] " << a.body;
}

// Calls the handler once with a fresh Recorder and keeps only status, Content-Type and body, so
// headers such as Location are not compared.
Answer answer(const http::Handler& h, std::string method, std::string_view target) {
  testing::Recorder w;
  h(w, testing::request(std::move(method), target));
  return {w.status(), w.header("Content-Type"), w.body()};
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_CONFIG_HOME", dir_.path().string());
    env_.unset("TOVRA_URL");
  }

  // setTitle appends to titles_ through this, so the App must not outlive the fixture; openURL
  // does nothing.
  std::unique_ptr<App> makeApp(Config cfg, std::shared_ptr<const bundle::WebFS> web = nullptr) {
    HostOps ops;
    ops.setTitle = [this](host::Context* ctx, const std::string& title) {
      titles_.emplace_back(ctx, title);
    };
    ops.openURL = [](host::Context*, const std::string&) {};
    return std::make_unique<App>(std::move(cfg), std::move(web), ops, std::make_shared<NoRunKey>());
  }

  Answer serve(const App& app, std::string method, std::string_view target) {
    return answer([&](http::ResponseWriter& w, const http::Request& r) { app.ServeHTTP(w, r); },
                  std::move(method), target);
  }

  // An absent file leaves the stream empty and yields an empty string.
  std::string savedFile() const {
    std::ifstream in(dir_.path() / "tovra" / "tovra-desktop.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testing::TempDir dir_;
  testing::ScopedEnv env_;
  std::vector<std::pair<host::Context*, std::string>> titles_;
};

// With the default Config the App is in setup mode, and even API paths and a bridge path with a
// trailing slash get the same reply as the setup handler.
TEST_F(AppTest, SetupModeAnswersEveryPathWithTheSetupPage) {
  auto app = makeApp({});
  const http::Handler page = setupPage(*app);
  for (std::string_view target : {"/", "/favicon.svg", "/app", "/api/health", "/~desktop-open/"}) {
    EXPECT_EQ(serve(*app, "GET", target), answer(page, "GET", target)) << target;
  }
}

TEST_F(AppTest, BridgePathsComeFirstInEveryMode) {
  const std::pair<const char*, http::Handler (*)(App&)> bridge[] = {
      {"/~desktop-open", openExternal},
      {"/~desktop-config", configFromSPA},
      {"/~desktop-autostart", autostart},
  };
  // Setup, offline and server mode in turn; each bridge path must answer exactly as its own
  // handler does.
  for (const Config& cfg : {Config{}, Config{"", true}, Config{"http://127.0.0.1:9", false}}) {
    auto app = makeApp(cfg, bundleTree());
    for (const auto& [path, make] : bridge) {
      SCOPED_TRACE(std::string(path) + " in mode " + std::to_string(int(contentMode(cfg))));
      EXPECT_EQ(serve(*app, "GET", path), answer(make(*app), "GET", path));
    }
  }
  // The bridge really answers, not the mode's handler under the same path.
  auto setup = makeApp({});
  // The setup handler alone answers /~desktop-config with the setup page, since the query holds no
  // choice, so the inequality shows the bridge took the request.
  EXPECT_NE(serve(*setup, "GET", "/~desktop-config"),
            answer(setupPage(*setup), "GET", "/~desktop-config"));
  // With a trailing slash it is an ordinary path of the mode.
  auto offline = makeApp({"", true}, bundleTree());
  // Bridge paths match exactly: with the slash, the offline bundle answers with its index.
  EXPECT_EQ(serve(*offline, "GET", "/~desktop-config/"),
            (Answer{200, "text/html; charset=utf-8", kIndex}));
}

TEST_F(AppTest, OfflineModeServesTheBundle) {
  auto app = makeApp({"", true}, bundleTree());
  EXPECT_EQ(serve(*app, "GET", "/app/p/1"), (Answer{200, "text/html; charset=utf-8", kIndex}));
  EXPECT_EQ(serve(*app, "GET", "/assets/index-abc.js"),
            (Answer{200, "text/javascript; charset=utf-8", kScript}));
  // Offline mode without a bundle answers 500 with a plain-text message.
  auto bare = makeApp({"", true});
  EXPECT_EQ(serve(*bare, "GET", "/"),
            (Answer{500, "text/plain; charset=utf-8", "web bundle missing from this build\n"}));
}

// Cleaning keeps the query and applies to POST too: //x?a=1 becomes /x?a=1 and /a/./b/../c becomes
// /a/c, both with 301.
TEST_F(AppTest, UncleanPathsRedirectBeforeAnyMode) {
  auto app = makeApp({"", true}, bundleTree());
  testing::Recorder w;
  app->ServeHTTP(w, testing::request("GET", "//x?a=1"));
  EXPECT_EQ(w.status(), 301);
  EXPECT_EQ(w.header("Location"), "/x?a=1");
  testing::Recorder dots;
  app->ServeHTTP(dots, testing::request("POST", "/a/./b/../c"));
  EXPECT_EQ(dots.status(), 301);
  EXPECT_EQ(dots.header("Location"), "/a/c");
}

// The stored address cannot be parsed; proxied paths answer 502 with kUnparsableServerURL, the log
// never echoes the address, and the bridge still answers.
TEST_F(AppTest, AnUnparsableServerURLKeepsTheShellAnswering) {
  auto app = makeApp({"http://[not a host", false});
  for (std::string_view target : {"/", "/api/health"}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(serve(*app, "GET", target),
              (Answer{502, "text/plain; charset=utf-8", std::string(kUnparsableServerURL) + "\n"}));
    // The dated proxy error line, as for any failed exchange; the address itself is not logged.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(
        log,
        std::regex(
            R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} http: proxy error: invalid server URL: .+\n)")))
        << log;
    EXPECT_EQ(log.find("not a host"), std::string::npos) << log;
  }
  EXPECT_EQ(serve(*app, "GET", "/~desktop-config"),
            answer(configFromSPA(*app), "GET", "/~desktop-config"));
}

TEST_F(AppTest, StartupStoresTheContextAndRetitlesInServerMode) {
  // A made-up handle that is only compared, never dereferenced.
  auto* ctx = reinterpret_cast<host::Context*>(0x1234);
  // Setup and offline mode store the context without retitling; server mode below sets the title
  // once, on that same context.
  for (const Config& cfg : {Config{}, Config{"", true}}) {
    titles_.clear();
    auto app = makeApp(cfg, bundleTree());
    EXPECT_EQ(app->context(), nullptr);
    app->startup(ctx);
    EXPECT_EQ(app->context(), ctx);
    EXPECT_TRUE(titles_.empty());
  }
  titles_.clear();
  auto server = makeApp({"http://127.0.0.1:9", false});
  server->startup(ctx);
  ASSERT_EQ(titles_.size(), 1u);
  EXPECT_EQ(titles_[0].first, ctx);
  EXPECT_EQ(titles_[0].second, "Tovra");
}

TEST_F(AppTest, ApplyChoiceNormalisesSavesAndSwaps) {
  struct Case {
    std::string_view typed;
    bool offline;
    bool bundled;
    std::string want;  // the stored server URL, or "error: <text>"
  };
  const Case cases[] = {
      {"tovra.example.com", false, false, "https://tovra.example.com"},
      {"  http://10.0.0.5:8080/base///  ", false, false, "http://10.0.0.5:8080/base"},
      {"\thttps://a.example/\n", false, false, "https://a.example"},
      {"https://a.example/x?q=1#top", false, false, "https://a.example/x?q=1#top"},
      {"https://a.example/a b", false, false, "https://a.example/a%20b"},
      {"https://user:pw@a.example:8443", false, false, "https://user:pw@a.example:8443"},
      // The scheme in any case; the path as written, dot segments included; nothing added before
      // a query or fragment typed straight after the host.
      {"HTTPS://X.example/Base", false, false, "https://X.example/Base"},
      {"Http://x.example", false, false, "http://x.example"},
      {"https://x.example/a/../b/./c", false, false, "https://x.example/a/../b/./c"},
      {"https://x.example?a=1", false, false, "https://x.example?a=1"},
      {"x.example#top", false, false, "https://x.example#top"},
      {"https://x.example/?a=1", false, false, "https://x.example/?a=1"},
      {"https://x.example:65535", false, false, "https://x.example:65535"},
      {"https://x.example/a/#//", false, false, "https://x.example/a"},
      {"[::1]:8080/api", false, false, "https://[::1]:8080/api"},
      // Pasted white space of every kind goes: U+00A0, U+2003, U+0085, U+3000, U+FEFF.
      {"\u00a0https://x.example/\u2003", false, false, "https://x.example"},
      {"\u0085 x.example\u3000\ufeff", false, false, "https://x.example"},
      {"\u00a0\u2003", false, false, "error: invalid server URL"},
      {"x.exa\u00a0mple", false, false, "error: invalid server URL"},
      {"https://x.example:65536", false, false, "error: invalid server URL"},
      {"https://x%2Eexample", false, false, "error: invalid server URL"},
      {std::string_view("x.example\0evil.example", 21), false, false, "error: invalid server URL"},
      {"localhost:8080", false, false, "https://localhost:8080"},
      {"", false, false, "error: invalid server URL"},
      {"   ", false, false, "error: invalid server URL"},
      {"https://", false, false, "error: invalid server URL"},
      {"https:///path", false, false, "error: invalid server URL"},
      {"http://exa mple.com", false, false, "error: invalid server URL"},
      {"https://x.example:99999", false, false, "error: invalid server URL"},
      {"ignored", true, true, ""},
      {"", true, false, "error: offline bundle not included in this build"},
  };
  // Each case removes the saved folder and snapshots the setup reply before the choice, so a
  // refused choice can be shown to change nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.offline ? " offline" : ""));
    fs::remove_all(dir_.path() / "tovra");
    auto app = makeApp({}, c.bundled ? bundleTree() : nullptr);
    const Answer setup = serve(*app, "GET", "/");
    auto result = app->applyChoice(c.typed, c.offline);
    if (c.want.starts_with("error: ")) {
      ASSERT_FALSE(result);
      EXPECT_EQ("error: " + result.error(), c.want);
      // A refused choice leaves the in-memory config, the file and the router as they were.
      EXPECT_EQ(app->config(), Config{});
      EXPECT_FALSE(fs::exists(dir_.path() / "tovra" / "tovra-desktop.json"));
      EXPECT_EQ(serve(*app, "GET", "/"), setup);
      continue;
    }
    ASSERT_TRUE(result) << result.error();
    const Config want{c.want, c.offline};
    EXPECT_EQ(app->config(), want);
    // The file must hold exactly what serialiseConfig writes for the accepted choice.
    EXPECT_EQ(savedFile(), serialiseConfig(want));
    if (c.offline) {
      EXPECT_EQ(serve(*app, "GET", "/"), (Answer{200, "text/html; charset=utf-8", kIndex}));
    } else {
      // Only the change away from the setup reply is checked, since the proxied reply depends on
      // what the stored address answers.
      EXPECT_NE(serve(*app, "GET", "/"), setup) << "the router was swapped";
    }
  }
}

// A plain file stands where the config folder should be, so every save fails; for both kinds of
// choice the error carries the could-not-save prefix and nothing is swapped.
TEST_F(AppTest, AFailedSaveKeepsTheRecordAndTheRouter) {
  std::ofstream(dir_.path() / "blocker") << "x";
  env_.set("XDG_CONFIG_HOME", (dir_.path() / "blocker").string());
  auto app = makeApp({}, bundleTree());
  const Answer setup = serve(*app, "GET", "/");
  for (bool offline : {true, false}) {
    auto result = app->applyChoice("https://a.example", offline);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("could not save config: ")) << result.error();
    EXPECT_EQ(app->config(), Config{});
    EXPECT_EQ(serve(*app, "GET", "/"), setup);
  }
}

}  // namespace
}  // namespace tovra
