/*
 * Tests for loading and saving the desktop app's JSON config file, for deciding the content mode
 * from it, and for finding the per-user config folder on each platform. The fixture points
 * XDG_CONFIG_HOME at a temporary folder and clears TOVRA_URL, so each test starts with no file and
 * no environment override. Its helpers write or read the file at <dir>/tovra/tovra-desktop.json
 * byte for byte. Table cases check loadConfig's precedence rules and contentMode's mapping. Other
 * tests check save's exact output, permissions, escaping and error text, and userConfigDir through
 * an injected getenv.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "config.h"
#include "temp_env.h"

namespace tovra {
namespace {

namespace fs = std::filesystem;

// Members are destroyed in reverse order of declaration, so env_ is torn down before dir_.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_CONFIG_HOME", dir_.path().string());
    // TOVRA_URL is cleared because a non-empty value overrides the file, as the table below shows.
    env_.unset("TOVRA_URL");
  }
  // This is the exact path configPath() must return, as the first test checks.
  fs::path file() const { return dir_.path() / "tovra" / "tovra-desktop.json"; }
  void write(const std::string& text) {
    fs::create_directories(file().parent_path());
    // Binary mode writes the text without newline translation. An empty string still creates an
    // empty file, which the "empty file" case relies on.
    std::ofstream(file(), std::ios::binary) << text;
  }
  // Returns the whole file unchanged, so the format tests can compare every byte, including the
  // absence of a final newline.
  std::string read() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testing::TempDir dir_;
  testing::ScopedEnv env_;
};

TEST_F(ConfigFile, PathIsUnderTheConfigDirectory) {
  EXPECT_EQ(configPath().value(), file().string());
}

TEST_F(ConfigFile, LoadDecidesTheContentMode) {
  struct Case {
    const char* name;
    std::optional<std::string> tovraURL;
    std::optional<std::string> file;  // nullopt: no file
    Config want;
    ContentMode mode;
  };
  // A want of {} means an empty ServerURL and Offline false. Setup mode results whenever neither a
  // URL nor offline is set.
  const Case cases[] = {
      {"no file", {}, {}, {}, ContentMode::Setup},
      {"TOVRA_URL wins over an offline file",
       "http://10.0.0.5:8080",
       R"({"server_url": "", "offline": true})",
       {"http://10.0.0.5:8080", false},
       ContentMode::Server},
      {"TOVRA_URL is taken as given",
       " example.com/ ",
       {},
       {" example.com/ ", false},
       ContentMode::Server},
      {"empty TOVRA_URL reads the file",
       "",
       R"({"server_url":"https://a.example"})",
       {"https://a.example", false},
       ContentMode::Server},
      {"offline wins over a server URL",
       {},
       R"({"server_url": "https://a.example", "offline": true})",
       {"https://a.example", true},
       ContentMode::Offline},
      {"empty file", {}, "", {}, ContentMode::Setup},
      {"empty object", {}, "{}", {}, ContentMode::Setup},
      {"not JSON", {}, "server_url=https://a.example", {}, ContentMode::Setup},
      {"not an object", {}, R"(["https://a.example"])", {}, ContentMode::Setup},
      {"other members ignored",
       {},
       R"({"theme":"dark","server_url":"https://b.example"})",
       {"https://b.example", false},
       ContentMode::Server},
      {"a member of the wrong type is skipped",
       {},
       R"({"server_url": 5, "offline": true})",
       {"", true},
       ContentMode::Offline},
      {"null leaves the field",
       {},
       R"({"server_url": null, "offline": null})",
       {},
       ContentMode::Setup},
      {"names match in any case", {}, R"({"Offline": true})", {"", true}, ContentMode::Offline},
      {"a repeated member: the last value wins",
       {},
       R"({"server_url": "https://first.example", "SERVER_URL": "https://second.example",
           "offline": true, "offline": false})",
       {"https://second.example", false},
       ContentMode::Server},
      {"a later value of the wrong type leaves the earlier one",
       {},
       R"({"server_url": "https://kept.example", "server_url": 7, "offline": null})",
       {"https://kept.example", false},
       ContentMode::Server},
      {"nested members do not count",
       {},
       R"({"server_url": "https://top.example", "x": {"server_url": "https://inner.example"}})",
       {"https://top.example", false},
       ContentMode::Server},
      {"text after the object: not JSON",
       {},
       R"({"server_url": "https://a.example"} x)",
       {},
       ContentMode::Setup},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is wiped before each case so a file from an earlier case cannot leak into one
    // whose file is nullopt.
    fs::remove_all(dir_.path() / "tovra");
    // An empty TOVRA_URL is set rather than unset, to show that "" falls back to the file the same
    // way an absent variable does.
    if (c.tovraURL) {
      env_.set("TOVRA_URL", *c.tovraURL);
    } else {
      env_.unset("TOVRA_URL");
    }
    if (c.file) write(*c.file);
    Config cfg = loadConfig();
    EXPECT_EQ(cfg.ServerURL, c.want.ServerURL);
    EXPECT_EQ(cfg.Offline, c.want.Offline);
    EXPECT_EQ(contentMode(cfg), c.mode);
  }
}

TEST_F(ConfigFile, UnreadableFileMeansSetupMode) {
  // A folder at the file's path makes reading fail. Then, with both base variables gone, the path
  // itself cannot be found. Both failures must give Setup mode rather than an error.
  fs::create_directories(file());  // a folder where the file should be
  EXPECT_EQ(contentMode(loadConfig()), ContentMode::Setup);
  env_.unset("XDG_CONFIG_HOME");
  env_.unset("HOME");
  EXPECT_EQ(contentMode(loadConfig()), ContentMode::Setup);
}

TEST_F(ConfigFile, SaveWritesTheExactFormatWithPermissions) {
  ::umask(022);
  ASSERT_FALSE(fs::exists(dir_.path() / "tovra"));
  ASSERT_TRUE(save({"", true}));
  // The layout is exact: two-space indent, members in this order, and no trailing newline.
  EXPECT_EQ(read(), "{\n  \"server_url\": \"\",\n  \"offline\": true\n}");

  struct stat st {};
  ASSERT_EQ(::stat(file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConfigFile, SavingTwiceKeepsOnlyTheLastRecord) {
  // The first record is longer, so any bytes it left behind would show after the second one in the
  // exact comparison.
  ASSERT_TRUE(save({"https://a-much-longer-server-name.example/base", false}));
  ASSERT_TRUE(save({"https://b.example", false}));
  EXPECT_EQ(read(), "{\n  \"server_url\": \"https://b.example\",\n  \"offline\": false\n}");
  EXPECT_EQ(loadConfig(), (Config{"https://b.example", false}));
}

TEST_F(ConfigFile, HtmlCharactersAreEscapedAndReadBack) {
  const Config cfg{"https://x.example/?a=1&b=<2>", false};
  ASSERT_TRUE(save(cfg));
  EXPECT_EQ(read(),
            "{\n  \"server_url\": \"https://x.example/?a=1\\u0026b=\\u003c2\\u003e\",\n"
            "  \"offline\": false\n}");
  EXPECT_EQ(loadConfig(), cfg);
}

TEST_F(ConfigFile, SaveReportsFailures) {
  // A plain file used as XDG_CONFIG_HOME makes creating the tovra folder under it fail. The error
  // must name that path.
  std::ofstream(dir_.path() / "blocker") << "x";
  env_.set("XDG_CONFIG_HOME", (dir_.path() / "blocker").string());
  auto notADir = save({"", true});
  ASSERT_FALSE(notADir);
  EXPECT_NE(notADir.error().find("blocker"), std::string::npos) << notADir.error();

  env_.unset("XDG_CONFIG_HOME");
  env_.unset("HOME");
  auto noDir = save({"", true});
  ASSERT_FALSE(noDir);
  // With no base folder at all, save returns this exact message.
  EXPECT_EQ(noDir.error(), "neither $XDG_CONFIG_HOME nor $HOME are defined");
}

// userConfigDir takes the platform and a getenv function, so no case touches the real environment.
TEST(UserConfigDir, FollowsEachPlatformsRule) {
  struct Case {
    bool windows;
    std::map<std::string, std::string> env;
    std::string want;  // the folder, or "error: <text>"
  };
  // On Windows an empty AppData counts as undefined. Elsewhere, an empty or relative
  // XDG_CONFIG_HOME falls back to HOME plus "/.config", e.g. "/home/u" gives "/home/u/.config".
  const Case cases[] = {
      {true, {{"AppData", "C:\\Users\\u\\AppData\\Roaming"}}, "C:\\Users\\u\\AppData\\Roaming"},
      {true, {}, "error: %AppData% is not defined"},
      {true, {{"AppData", ""}}, "error: %AppData% is not defined"},
      {false, {{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/home/u"}}, "/x/conf"},
      {false, {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config"},
      {false, {{"HOME", "/home/u"}}, "/home/u/.config"},
      // A relative value is ignored, as the base-directory rules say.
      {false, {{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/home/u"}}, "/home/u/.config"},
      {false,
       {{"XDG_CONFIG_HOME", "conf"}},
       "error: neither $XDG_CONFIG_HOME nor $HOME are defined"},
      {false, {}, "error: neither $XDG_CONFIG_HOME nor $HOME are defined"},
  };
  for (const auto& c : cases) {
    // A name missing from the map yields nullopt, so an absent variable stays distinct from one
    // set to "".
    auto getenv = [&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    auto dir = userConfigDir(c.windows, getenv);
    // Success and failure are folded into one string, so a single comparison covers both.
    EXPECT_EQ(dir ? *dir : "error: " + dir.error(), c.want);
  }
}

}  // namespace
}  // namespace tovra
