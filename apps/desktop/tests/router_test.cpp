/*
 * Tests the request router and how the App swaps between routers. Exact paths match their handler
 * whatever the method or query, and every other path goes to the catch-all. Paths that are not
 * clean get a 301 redirect before any handler runs. Without a catch-all the answer is 404. The
 * last test has reader threads serve "/" through the App while the main thread keeps switching
 * between offline and server mode, and it checks that each answer and each config snapshot comes
 * wholly from one mode.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "app.h"
#include "bundle/spa.h"
#include "recorder.h"
#include "router.h"
#include "temp_env.h"

namespace tovra {
namespace {

// Answers with its own name and the path it saw.
http::Handler named(std::string name) {
  // The body joins the handler's name and the path the handler saw, so one string shows which
  // route ran. The query is not in it: "/~desktop-config?x=1" yields "config /~desktop-config".
  return [name](http::ResponseWriter& w, const http::Request& r) {
    w.writeHeader(200);
    w.write(name + " " + r.url.path);
  };
}

// Builds a request from the method and raw target, runs it through the router and returns the
// recorded response by value.
testing::Recorder serve(const Router& router, std::string method, std::string_view target) {
  testing::Recorder w;
  router.serve(w, testing::request(std::move(method), target));
  return w;
}

TEST(Router, ExactPathsForEveryMethodThenTheCatchAll) {
  Router router;
  router.exact("/~desktop-config", named("config"));
  router.fallback(named("mode"));
  struct Case {
    std::string method;
    std::string_view target;
    std::string body;
  };
  // Exact routes ignore the method and the query. A trailing slash, a deeper segment or a longer
  // name with the same prefix all fall through to the catch-all.
  const Case cases[] = {
      {"GET", "/~desktop-config", "config /~desktop-config"},
      {"POST", "/~desktop-config?x=1", "config /~desktop-config"},
      {"DELETE", "/~desktop-config", "config /~desktop-config"},
      {"GET", "/~desktop-config/", "mode /~desktop-config/"},
      {"GET", "/~desktop-config/more", "mode /~desktop-config/more"},
      {"GET", "/~desktop-configs", "mode /~desktop-configs"},
      {"GET", "/", "mode /"},
      {"GET", "/app/p/1", "mode /app/p/1"},
  };
  for (const auto& c : cases) {
    auto w = serve(router, c.method, c.target);
    EXPECT_EQ(w.status(), 200) << c.target;
    EXPECT_EQ(w.body(), c.body) << c.target;
  }
}

TEST(Router, UncleanPathsRedirectWithTheQueryKept) {
  Router router;
  router.exact("/~desktop-open", named("open"));
  router.fallback(named("mode"));
  struct Case {
    std::string_view target;
    std::string location;  // "" when the request goes through
  };
  // Examples: "/a/b/..?q" cleans to "/a" and gets its "?q" back in Location, and "/../x" cannot
  // climb above the root, so it becomes "/x".
  const Case cases[] = {
      {"//x", "/x"},
      {"//x?a=1&b=2", "/x?a=1&b=2"},
      {"/a//b/", "/a/b/"},
      {"/a/./b", "/a/b"},
      {"/a/b/..?q", "/a?q"},
      {"/../x", "/x"},
      {"/.", "/"},
      {"//~desktop-open", "/~desktop-open"},
      {"/a%20b//c", "/a%20b/c"},
      {"/a/b/", ""},
      {"/", ""},
      {"/.well-known/x", ""},
      // Percent-encoded dots are left to the handlers.
      {"/%2e%2e/x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target));
    auto w = serve(router, "GET", c.target);
    // An empty location means the path was already clean, so the catch-all answered.
    if (c.location.empty()) {
      EXPECT_EQ(w.status(), 200);
      EXPECT_TRUE(w.body().starts_with("mode "));
    } else {
      EXPECT_EQ(w.status(), 301);
      EXPECT_EQ(w.header("Location"), c.location);
      EXPECT_FALSE(w.body().starts_with("mode")) << "no handler runs";
    }
  }
}

TEST(Router, WithoutCatchAllUnknownPathsAreNotFound) {
  Router router;
  router.exact("/a", named("a"));
  auto w = serve(router, "GET", "/b");
  EXPECT_EQ(w.status(), 404);
  EXPECT_EQ(w.body(), "404 page not found\n");
}

// A RunKey stub that reports autostart as off and accepts any setAutostart call, so the App can be
// built without a real autostart store.
class NoRunKey final : public RunKey {
 public:
  std::expected<bool, std::string> autostartEnabled() override { return false; }
  std::expected<void, std::string> setAutostart(bool) override { return {}; }
};

// Many threads ask for "/" while the router is swapped between offline and server mode; every
// answer must come whole from one router or the other.
TEST(RouterConcurrent, SwapWhileServing) {
  testing::TempDir dir;
  testing::ScopedEnv env;
  // Pointing XDG_CONFIG_HOME at the temporary folder keeps every saved choice inside it.
  env.set("XDG_CONFIG_HOME", dir.path().string());
  env.unset("TOVRA_URL");
  // Static, because the WebFS map holds string_views into these strings, so they must outlive the
  // App.
  static const std::string index = "<!doctype html><title>Tovra</title>";
  static const std::string script = "1";
  auto web = std::make_shared<const bundle::WebFS>(std::map<std::string, std::string_view>{
      {"web/dist/index.html", index}, {"web/dist/assets/a.js", script}});
  App app({"", true}, web, HostOps{}, std::make_shared<NoRunKey>());

  std::atomic<bool> done = false;
  std::atomic<int> offlineAnswers = 0, serverAnswers = 0, torn = 0;
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i) {
    readers.emplace_back([&] {
      while (!done) {
        testing::Recorder w;
        app.ServeHTTP(w, testing::request("GET", "/"));
        const Config cfg = app.config();
        // An offline answer is exactly 200 with the index page. A server answer must differ in
        // both status and body, since the refused upstream never gives 200. Anything mixed, such
        // as 200 with another body, counts as torn.
        if (w.status() == 200 && w.body() == index) {
          ++offlineAnswers;
        } else if (w.status() != 200 && w.body() != index) {
          ++serverAnswers;
        } else {
          ++torn;
        }
        // Offline together with a non-empty ServerURL, or not offline with an empty one, would be
        // a record that mixes both choices.
        if (cfg.Offline == !cfg.ServerURL.empty()) ++torn;  // a record is one choice or the other
      }
    });
  }
  // Odd rounds pick server mode and even rounds pick offline mode. The 2 ms pause gives the
  // readers time to see each router.
  for (int i = 0; i < 60; ++i) {
    // Port 9 on the loopback address refuses at once, so server mode answers quickly.
    auto chosen = i % 2 ? app.applyChoice("http://127.0.0.1:9", false) : app.applyChoice("", true);
    ASSERT_TRUE(chosen) << chosen.error();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Ending on offline mode lets the final request below expect the index page.
  ASSERT_TRUE(app.applyChoice("", true));
  done = true;
  for (auto& t : readers) t.join();

  EXPECT_EQ(torn, 0);
  // Both counts must be positive, which proves the readers actually saw both modes during the
  // swaps.
  EXPECT_GT(offlineAnswers, 0);
  EXPECT_GT(serverAnswers, 0);
  testing::Recorder last;
  app.ServeHTTP(last, testing::request("GET", "/"));
  EXPECT_EQ(last.body(), index);
}

}  // namespace
}  // namespace tovra
