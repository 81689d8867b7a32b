#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>

#include "recorder.h"
#include "startup.h"
#include "temp_env.h"

namespace tovra {
namespace {

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_CONFIG_HOME", dir_.path().string());
    env_.unset("TOVRA_URL");
  }
  testing::TempDir dir_;
  testing::ScopedEnv env_;
};

TEST_F(Startup, DmabufSwitchIsSetOnlyWhenAbsent) {
  const std::optional<std::string> cases[][2] = {
      {std::nullopt, "1"},
      {"0", "0"},
      {"", ""},
      {"1", "1"},
  };
  for (const auto& [before, after] : cases) {
    if (before) {
      env_.set("WEBKIT_DISABLE_DMABUF_RENDERER", *before);
    } else {
      env_.unset("WEBKIT_DISABLE_DMABUF_RENDERER");
    }
    prepareEnvironment();
    const char* now = std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(std::string(now), *after) << before.value_or("(absent)");
  }
}

TEST_F(Startup, RunsTheHostWithTheWindowOptions) {
  env_.unset("WEBKIT_DISABLE_DMABUF_RENDERER");
  env_.set("TOVRA_URL", "http://127.0.0.1:9");
  std::vector<std::string> titles;
  HostOps ops;
  ops.setTitle = [&](host::Context*, const std::string& t) { titles.push_back(t); };
  bool ran = false;
  int status = startShell(nullptr, ops, [&](const host::Options& o) {
    ran = true;
    // The environment is prepared before the host runs.
    EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
    EXPECT_EQ(o.title, "Tovra");
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 800);
    EXPECT_EQ(o.background.r, 10);
    EXPECT_EQ(o.background.g, 10);
    EXPECT_EQ(o.background.b, 11);
    EXPECT_EQ(o.background.a, 255);
    // The handler is the App's request entry, ready before the window starts.
    testing::Recorder w;
    o.handler(w, testing::request("GET", "//x"));
    EXPECT_EQ(w.status(), 301);
    EXPECT_TRUE(titles.empty());
    // The start-up hook retitles in server mode.
    o.onStartup(reinterpret_cast<host::Context*>(0x1));
    EXPECT_EQ(titles, std::vector<std::string>{"Tovra"});
    return std::expected<void, std::string>();
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(status, 0);
}

// Request tasks the host leaves running at shutdown hold their own copy of the handler: the App
// stays alive for them after startShell has returned.
TEST_F(Startup, TheHandlerKeepsTheAppAliveAfterTheHostReturns) {
  env_.set("TOVRA_URL", "http://127.0.0.1:9");
  http::Handler leftRunning;
  int status = startShell(nullptr, {}, [&](const host::Options& o) {
    leftRunning = o.handler;
    return std::expected<void, std::string>();
  });
  ASSERT_EQ(status, 0);
  testing::Recorder w;
  leftRunning(w, testing::request("GET", "/~desktop-config"));
  EXPECT_EQ(w.status(), 200);
  EXPECT_EQ(w.body(), R"({"offline":false,"server_url":"http://127.0.0.1:9"})"
                      "\n");
}

TEST_F(Startup, AHostErrorIsLoggedAndEndsWithStatusOne) {
  ::testing::internal::CaptureStderr();
  int status = startShell(nullptr, {}, [](const host::Options&) {
    return std::expected<void, std::string>(std::unexpect, "could not open the display");
  });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(std::regex_match(
      err, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} could not open the display\n)")))
      << err;
}

TEST_F(Startup, AnEmptyConfigurationStartsInSetupMode) {
  std::ofstream(dir_.path() / "placeholder");  // the folder exists, the file does not
  int status = startShell(nullptr, {}, [](const host::Options& o) {
    testing::Recorder setup, offline;
    o.handler(setup, testing::request("GET", "/"));
    // Setup mode answers every path like the root; the offline handler would not know "/".
    o.handler(offline, testing::request("GET", "/app/anything"));
    EXPECT_EQ(setup.status(), offline.status());
    EXPECT_EQ(setup.body(), offline.body());
    EXPECT_NE(setup.status(), 500) << "not the offline bundle's missing-bundle answer";
    return std::expected<void, std::string>();
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tovra
