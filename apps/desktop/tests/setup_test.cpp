/*
 * Tests the setup page the App serves before a mode is chosen. This covers the connect form and
 * the offline button with and without the bundle, how a choice is read from the query or from a
 * POSTed form, and what happens next: validation, saving, and a bridge page that resets browser
 * storage and returns to "/". Once a choice is made, the next request gets the new mode. Each test
 * has a temporary home, so saved config lands in a throwaway folder. newApp builds an App with or
 * without the test bundle and with an in-memory registry behind autostart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app.h"
#include "config.h"
#include "recorder.h"
#include "setup.h"
#include "support/memory_registry.h"
#include "temp_home.h"

namespace tovra {
namespace {

using testing::Recorder;
using testing::request;

// Used as a marker that the connect page itself was served, not the bridge page or an error.
constexpr std::string_view pageHeading = "<h1>Connect to a Tovra server</h1>";

// The run key works on an in-memory registry with a fixed executable path. Without the bundle, web
// is nullptr, which is what disables offline mode.
std::unique_ptr<App> newApp(bool bundled, Config cfg = {}) {
  auto runKey = std::make_shared<runkey::RegistryRunKey>(
      std::make_shared<runkey::MemoryRegistry>(),
      [] { return std::expected<std::string, std::string>("/opt/tovra/tovra"); });
  return std::make_unique<App>(std::move(cfg), bundled ? testing::bundledWeb() : nullptr, HostOps{},
                               std::move(runKey));
}

struct SetupPage : ::testing::Test {
  testing::TempHome home;

  // Calls the handler from setupPage directly, so routing is skipped and only the setup logic
  // answers.
  static std::unique_ptr<Recorder> serve(App& app, const http::Request& r) {
    auto w = std::make_unique<Recorder>();
    setupPage(app)(*w, r);
    return w;
  }
  bool configSaved() const {
    std::error_code ec;
    return std::filesystem::exists(home.configHome / "tovra" / "tovra-desktop.json", ec);
  }
};

TEST_F(SetupPage, OffersAServerAddressAndOfflineMode) {
  auto app = newApp(true);
  auto w = serve(*app, request("GET", "/"));
  EXPECT_EQ(w->status(), 200);
  EXPECT_EQ(w->header("Content-Type"), "text/html; charset=utf-8");
  const std::string page = w->body();
  for (std::string_view part : {
           std::string_view("<meta charset=\"utf-8\">"),
           std::string_view("<title>Tovra — connect</title>"),
           pageHeading,
           std::string_view("<form method=\"get\" action=\"/\">"),
           std::string_view("<main class=\"column\">"),
           std::string_view("<input type=\"text\" name=\"server_url\" aria-label=\"Server "
                            "address\" placeholder=\"https://tovra.example.com\" autofocus "
                            "required>"),
           std::string_view("<button type=\"submit\">Connect</button>"),
           std::string_view("Self-hosted URL — or <code>http://localhost:8080</code> while "
                            "developing.<br>After connecting, sign in in the app or through your "
                            "browser."),
           std::string_view("onclick=\"location.search='?offline=1'\">Work offline — this device "
                            "only</button>"),
           std::string_view("background:#0a0a0b;color:#e9e9eb"),
           std::string_view("button.offline:disabled{opacity:.45;cursor:not-allowed}"),
       }) {
    EXPECT_NE(page.find(part), std::string::npos) << "missing: " << part;
  }
  // With the bundle, the offline button must carry no disabled attribute and the page must not
  // show the note about needing a bundle.
  EXPECT_EQ(page.find(" disabled "), std::string::npos);
  EXPECT_EQ(page.find("Local mode needs"), std::string::npos);
  // The offline button sits below the form, inside the column.
  EXPECT_LT(page.find("</form>"), page.find("Work offline"));
}

TEST_F(SetupPage, WithoutTheBundleTheOfflineButtonIsDisabled) {
  auto app = newApp(false);
  // Without the bundle, the button is disabled and explained by both a title and a note. It also
  // has no location.search handler, so clicking it changes nothing.
  const std::string page = serve(*app, request("GET", "/"))->body();
  EXPECT_NE(page.find("<button type=\"button\" class=\"offline\" disabled title=\"Local mode needs "
                      "a build that embeds the web app — release builds include it\">Work offline "
                      "— this device only</button>\n<p class=\"small\">Local mode needs a bundled "
                      "web app — release builds include one.</p>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("location.search"), std::string::npos);
}

TEST_F(SetupPage, AppliesTheChoiceFromTheQueryOrTheForm) {
  enum Answer { Page, Bridge, Error };
  struct Case {
    const char* name;
    const char* method;
    const char* target;
    const char* contentType;
    const char* body;
    bool bundled;
    Answer answer;
    std::string errorText;  // for Error
    ContentMode mode;       // afterwards
    std::string serverURL;  // afterwards
  };
  const char* form = "application/x-www-form-urlencoded";
  // A GET becomes a choice only with offline exactly "1" or with any server_url, even an empty
  // one, which is then refused. A POST always counts as a choice and reads only a urlencoded body;
  // the media type is compared ignoring letter case and parameters. Any other encoding yields no
  // values, so it ends as an empty, invalid server address. Addresses are trimmed of spaces and
  // trailing slashes, and a bare host gets https.
  const Case cases[] = {
      {"an empty server_url is still a choice", "GET", "/?server_url=", "", "", true, Error,
       "invalid server URL", ContentMode::Setup, ""},
      {"offline other than 1 shows the page", "GET", "/?offline=0", "", "", true, Page, "",
       ContentMode::Setup, ""},
      {"offline=true is not the flag", "GET", "/?offline=true", "", "", true, Page, "",
       ContentMode::Setup, ""},
      {"offline wins over a server address", "GET", "/?offline=1&server_url=x", "", "", true,
       Bridge, "", ContentMode::Offline, ""},
      {"the first value of a name counts", "GET", "/?offline=0&offline=1", "", "", true, Page, "",
       ContentMode::Setup, ""},
      {"a bare host gets https", "GET", "/?server_url=tovra.example.com", "", "", true, Bridge, "",
       ContentMode::Server, "https://tovra.example.com"},
      {"every path takes a choice", "GET", "/app/settings?server_url=http%3A%2F%2Fa.example%2F", "",
       "", true, Bridge, "", ContentMode::Server, "http://a.example"},
      {"other methods read the query", "HEAD", "/?offline=1", "", "", true, Bridge, "",
       ContentMode::Offline, ""},
      {"POST: the form beats the query", "POST", "/?offline=0&server_url=x", form, "offline=1",
       true, Bridge, "", ContentMode::Offline, ""},
      {"POST: the query is not consulted", "POST", "/?offline=1", form, "", true, Error,
       "invalid server URL", ContentMode::Setup, ""},
      {"POST: a server address from the form", "POST", "/",
       "Application/X-WWW-Form-Urlencoded; charset=UTF-8",
       "server_url=+https%3A%2F%2Ftovra.example.com%2Fbase%2F%2F+", true, Bridge, "",
       ContentMode::Server, "https://tovra.example.com/base"},
      {"POST: another encoding yields no values", "POST", "/", "text/plain", "offline=1", true,
       Error, "invalid server URL", ContentMode::Setup, ""},
      {"POST: multipart yields no values", "POST", "/", "multipart/form-data; boundary=b",
       "--b\r\nContent-Disposition: form-data; name=\"offline\"\r\n\r\n1\r\n--b--\r\n", true, Error,
       "invalid server URL", ContentMode::Setup, ""},
      {"no bundle, no offline mode", "GET", "/?offline=1", "", "", false, Error,
       "offline bundle not included in this build", ContentMode::Setup, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh home for each case, so loadConfig below sees only what this case saved.
    testing::TempHome caseHome;
    auto app = newApp(c.bundled);
    http::Request r = request(c.method, c.target, c.body);
    // An empty contentType means no Content-Type header is sent.
    if (*c.contentType) r.headers.set("Content-Type", c.contentType);
    auto w = serve(*app, r);

    switch (c.answer) {
      case Page:
        EXPECT_EQ(w->status(), 200);
        EXPECT_NE(w->body().find(pageHeading), std::string::npos);
        break;
      case Bridge:
        EXPECT_EQ(w->status(), 200);
        EXPECT_NE(w->body().find("Continuing…"), std::string::npos) << w->body();
        break;
      case Error:
        EXPECT_EQ(w->status(), 400);
        EXPECT_EQ(w->header("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(w->header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(w->body(), c.errorText + "\n");
        break;
    }
    Config cfg = app->config();
    EXPECT_EQ(contentMode(cfg), c.mode);
    EXPECT_EQ(cfg.ServerURL, c.serverURL);
    // A choice is saved; a refused or absent one leaves no file.
    Config saved = loadConfig();
    EXPECT_EQ(contentMode(saved), c.mode);
    EXPECT_EQ(saved.ServerURL, c.serverURL);
  }
}

TEST_F(SetupPage, TheBridgePageMatchesTheChosenMode) {
  auto app = newApp(true);
  auto offline = serve(*app, request("GET", "/?offline=1"));
  Recorder server;
  // The server-mode bridge is built directly, while the offline one comes from a real offline
  // choice.
  serveChoiceBridge(server, false);

  // Both pages redirect to "/": by script, and by meta refresh when scripts are off.
  for (const Recorder* w : {offline.get(), &server}) {
    EXPECT_EQ(w->status(), 200);
    EXPECT_EQ(w->header("Content-Type"), "text/html; charset=utf-8");
    const std::string page = w->body();
    EXPECT_NE(page.find("<title>Tovra</title>"), std::string::npos);
    EXPECT_NE(page.find("<noscript><meta http-equiv=\"refresh\" content=\"0;url=/\"></noscript>"),
              std::string::npos);
    EXPECT_NE(page.find("}catch(e){}location.replace('/')</script>"), std::string::npos);
    EXPECT_NE(page.find("color:#9c9fa7;padding:2rem\">Continuing…</p>"), std::string::npos);
  }
  // Offline mode sets the local flag and drops the token. Server mode drops both and stores an
  // empty server URL.
  EXPECT_NE(offline->body().find("<script>try{localStorage.setItem('tovra.local','1');"
                                 "localStorage.removeItem('tovra.token')}catch"),
            std::string::npos)
      << offline->body();
  EXPECT_NE(server.body().find("<script>try{localStorage.removeItem('tovra.local');"
                               "localStorage.removeItem('tovra.token');"
                               "localStorage.setItem('tovra.serverUrl','')}catch"),
            std::string::npos)
      << server.body();
}

TEST_F(SetupPage, AfterAChoiceTheNextRequestGetsTheNewMode) {
  auto app = newApp(true);
  Recorder before;
  // Before a choice, even the favicon path gets the setup page.
  app->ServeHTTP(before, request("GET", "/favicon.svg"));
  EXPECT_NE(before.body().find(pageHeading), std::string::npos) << "setup mode answers any path";

  Recorder choice;
  // A choice is accepted on any path. The bridge page confirms it was applied.
  app->ServeHTTP(choice, request("GET", "/favicon.svg?offline=1"));
  ASSERT_EQ(choice.status(), 200);
  ASSERT_NE(choice.body().find("Continuing…"), std::string::npos);

  Recorder after;
  // After the choice the offline bundle answers, so the favicon is now the bundled file.
  app->ServeHTTP(after, request("GET", "/favicon.svg"));
  EXPECT_EQ(after.status(), 200);
  EXPECT_EQ(after.body(), testing::testFavicon);
}

TEST_F(SetupPage, AFailedSaveIsReportedNotShownAsSuccess) {
  // The configuration folder cannot be created: a file sits where it should be.
  std::filesystem::remove_all(home.configHome);
  { std::ofstream(home.configHome) << "not a folder"; }
  // Saving fails because configHome is a file, so the config folder cannot be created. The answer
  // must be a 400 naming the save error, with no bridge page.
  auto app = newApp(true);
  auto w = serve(*app, request("GET", "/?server_url=tovra.example.com"));
  EXPECT_EQ(w->status(), 400);
  EXPECT_TRUE(w->body().starts_with("could not save config: ")) << w->body();
  EXPECT_EQ(w->body().find("Continuing"), std::string::npos);
}

}  // namespace
}  // namespace tovra
