/*
 * Tests both launch-at-login back ends behind RunKey. RegistryRunKey runs against MemoryRegistry,
 * a fake whose calls can be made to fail one by one and which counts open handles; XdgRunKey
 * writes a desktop entry under a temporary home. desktopExecValue, which quotes the executable
 * path for the entry's Exec line, is checked on its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "autostart/autostart_linux.h"
#include "autostart/registry.h"
#include "support/memory_registry.h"
#include "temp_home.h"

namespace tovra::runkey {
namespace {

namespace fs = std::filesystem;

constexpr const char* exePath = R"(C:\Program Files\Tovra\tovra.exe)";

// key reads path through the lambda at each call, so a test that changes path changes what the
// next switch writes; TearDown fails any test that leaves a registry handle open.
struct RegistryFixture : ::testing::Test {
  std::shared_ptr<MemoryRegistry> registry = std::make_shared<MemoryRegistry>();
  std::string path = exePath;
  RegistryRunKey key{registry, [this]() -> std::expected<std::string, std::string> {
                       if (path.empty()) return std::unexpected("executable not found");
                       return path;
                     }};

  void TearDown() override { EXPECT_EQ(registry->openHandles(), 0) << "a key was left open"; }
};

// value is what sits under the app's name before the read; queryFailure makes the read itself fail
// with that text.
struct ReadCase {
  const char* name;
  bool keyExists;
  std::optional<RegistryValue> value;
  std::optional<std::string> queryFailure;
  bool on;
  std::string error;  // empty: no error
};

// Any string or expandable-string value counts as on, even one naming another program; other types
// and a failing read are errors.
TEST_F(RegistryFixture, ReadsTheValueByItsType) {
  const ReadCase cases[] = {
      {"no Run key", false, std::nullopt, std::nullopt, false, ""},
      {"no value", true, std::nullopt, std::nullopt, false, ""},
      {"REG_SZ with our path", true, RegistryValue{ValueType::String, "\"C:\\tovra.exe\""},
       std::nullopt, true, ""},
      {"REG_SZ pointing to another program", true,
       RegistryValue{ValueType::String, R"("C:\Other\other.exe" --flag)"}, std::nullopt, true, ""},
      {"REG_EXPAND_SZ", true, RegistryValue{ValueType::ExpandString, "%LOCALAPPDATA%\\tovra.exe"},
       std::nullopt, true, ""},
      {"REG_DWORD", true, RegistryValue{ValueType::DWord, ""}, std::nullopt, false,
       "unexpected key value type"},
      {"REG_BINARY and others", true, RegistryValue{ValueType::Other, ""}, std::nullopt, false,
       "unexpected key value type"},
      {"read fails", true, RegistryValue{ValueType::String, "x"}, "Access is denied.", false,
       "Access is denied."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registry = std::make_shared<MemoryRegistry>();
    // A fresh registry needs a fresh key, since the old key holds the previous registry; this
    // key's lambda returns exePath, not the fixture's path.
    key = RegistryRunKey(registry, [] { return std::expected<std::string, std::string>(exePath); });
    if (c.keyExists) registry->createKey();
    if (c.value) registry->put("Tovra", *c.value);
    if (c.queryFailure) registry->failOn(MemoryRegistry::Call::Query, *c.queryFailure);

    auto on = key.autostartEnabled();
    if (c.error.empty()) {
      ASSERT_TRUE(on.has_value()) << on.error();
      EXPECT_EQ(*on, c.on);
    } else {
      ASSERT_FALSE(on.has_value());
      EXPECT_EQ(on.error(), c.error);
    }
    EXPECT_EQ(registry->openHandles(), 0);
  }
}

// A key that cannot be opened reads as off, unlike a failing read of an open key, which is an
// error.
TEST_F(RegistryFixture, AnUnopenableKeyReadsAsOffWithoutError) {
  registry->put("Tovra", {ValueType::String, "x"});
  registry->failOn(MemoryRegistry::Call::OpenForQuery, "Access is denied.");
  auto on = key.autostartEnabled();
  ASSERT_TRUE(on.has_value());
  EXPECT_FALSE(*on);
}

TEST_F(RegistryFixture, SwitchingOnWritesTheQuotedPathAsAString) {
  ASSERT_TRUE(key.setAutostart(true).has_value());
  EXPECT_TRUE(registry->keyExists()) << "a missing Run key is created";

  // After the move the single value holds the new quoted path, replacing the old one instead of
  // adding a second.
  path = R"(D:\Apps\Tovra\tovra.exe)";  // the executable moved: the second switch follows it
  ASSERT_TRUE(key.setAutostart(true).has_value());

  EXPECT_EQ(registry->valueCount(), 1u);
  auto value = registry->get("Tovra");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, ValueType::String);
  EXPECT_EQ(value->text, R"("D:\Apps\Tovra\tovra.exe")");
  EXPECT_EQ(key.autostartEnabled(), true);
}

// A DWORD under the same name, which reads as an error, is overwritten with a string.
TEST_F(RegistryFixture, SwitchingOnReplacesAValueOfAnotherType) {
  registry->put("Tovra", {ValueType::DWord, ""});
  ASSERT_TRUE(key.setAutostart(true).has_value());
  EXPECT_EQ(registry->get("Tovra")->type, ValueType::String);
  EXPECT_EQ(key.autostartEnabled(), true);
}

// Only the app's own value is deleted; another program's entry in the same key stays.
TEST_F(RegistryFixture, SwitchingOffDeletesOnlyOurValueAndToleratesItsAbsence) {
  registry->put("Tovra", {ValueType::String, "\"x\""});
  registry->put("Other", {ValueType::String, "\"other.exe\""});
  ASSERT_TRUE(key.setAutostart(false).has_value());
  EXPECT_FALSE(registry->get("Tovra"));
  EXPECT_TRUE(registry->get("Other"));

  EXPECT_TRUE(key.setAutostart(false).has_value()) << "a missing value is not an error";
  EXPECT_EQ(key.autostartEnabled(), false);
}

// Each failing call's message comes back verbatim, and after all five attempts the old value is
// still there.
TEST_F(RegistryFixture, FailuresAreReturnedAndLeaveTheValueAlone) {
  registry->put("Tovra", {ValueType::String, "\"old.exe\""});

  registry->failOn(MemoryRegistry::Call::CreateForSet, "Access is denied.");
  EXPECT_EQ(key.setAutostart(true), std::unexpected(std::string("Access is denied.")));
  EXPECT_EQ(key.setAutostart(false), std::unexpected(std::string("Access is denied.")));

  registry->clearFailures();
  registry->failOn(MemoryRegistry::Call::SetString, "The media is write protected.");
  EXPECT_EQ(key.setAutostart(true), std::unexpected(std::string("The media is write protected.")));

  registry->clearFailures();
  registry->failOn(MemoryRegistry::Call::DeleteValue, "Access is denied.");
  EXPECT_EQ(key.setAutostart(false), std::unexpected(std::string("Access is denied.")));

  registry->clearFailures();
  // An empty path makes the fixture lambda report executable not found.
  path.clear();  // the executable path cannot be determined
  EXPECT_EQ(key.setAutostart(true), std::unexpected(std::string("executable not found")));

  EXPECT_EQ(registry->get("Tovra")->text, "\"old.exe\"");
}

// The XDG autostart entry, in a temporary config folder.
struct XdgFixture : ::testing::Test {
  // entry is the expected location of the desktop file under the temporary config home.
  testing::TempHome home;
  fs::path root = home.root;
  fs::path entry = home.configHome / "autostart" / "tovra.desktop";
  XdgRunKey key{[]() -> std::expected<std::string, std::string> { return "/opt/Tovra/tovra"; }};

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// A relative XDG_CONFIG_HOME is treated like an unset one: both fall back to .config under the
// home folder.
TEST_F(XdgFixture, EntryFollowsXdgConfigHomeElseHome) {
  EXPECT_EQ(xdgEntryPath(), entry.string());
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // ignored, as the base-directory rules say
  EXPECT_EQ(xdgEntryPath(), (root / "home" / ".config" / "autostart" / "tovra.desktop").string());
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(xdgEntryPath(), (root / "home" / ".config" / "autostart" / "tovra.desktop").string());
}

// The entry's text is checked byte for byte; a second switch-on rewrites the same text and leaves
// no temporary file beside it.
TEST_F(XdgFixture, OnWritesTheEntryOffRemovesIt) {
  EXPECT_EQ(key.autostartEnabled(), false);

  ASSERT_TRUE(key.setAutostart(true).has_value());
  const std::string expected =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Tovra\n"
      "Exec=\"/opt/Tovra/tovra\"\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  EXPECT_EQ(read(entry), expected);
  EXPECT_EQ(key.autostartEnabled(), true);

  ASSERT_TRUE(key.setAutostart(true).has_value()) << "switching on twice";
  EXPECT_EQ(read(entry), expected);
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()), 1)
      << "one entry and no leftovers";

  ASSERT_TRUE(key.setAutostart(false).has_value());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(key.autostartEnabled(), false);
  EXPECT_TRUE(key.setAutostart(false).has_value()) << "off when already off";
}

// Presence alone counts as on: the Exec line is not checked against this executable.
TEST_F(XdgFixture, AnyExistingEntryCountsAsOn) {
  fs::create_directories(entry.parent_path());
  std::ofstream(entry) << "[Desktop Entry]\nExec=/usr/bin/something-else\n";
  EXPECT_EQ(key.autostartEnabled(), true);
}

// The default constructor takes the executable from /proc/self/exe, so the entry names the test
// binary itself.
TEST_F(XdgFixture, TheRunningExecutableIsUsedByDefault) {
  XdgRunKey platform;
  ASSERT_TRUE(platform.setAutostart(true).has_value());
  auto self = fs::read_symlink("/proc/self/exe").string();
  EXPECT_NE(read(entry).find("\nExec=\"" + self + "\"\n"), std::string::npos) << read(entry);
}

// A file in place of the autostart folder makes the write fail; the error mentions autostart and
// the state still reads off.
TEST_F(XdgFixture, AFailedWriteIsReportedNotSwallowed) {
  // The autostart folder cannot be created: a file sits where it should be.
  std::ofstream(home.configHome / "autostart") << "not a folder";
  auto set = key.setAutostart(true);
  ASSERT_FALSE(set.has_value());
  EXPECT_NE(set.error().find("autostart"), std::string::npos) << set.error();
  EXPECT_EQ(key.autostartEnabled(), false);
}

// Traced: back\slash is first escaped inside the quotes to two backslashes, then the file's string
// escaping doubles each, giving four; a newline in the path yields no value at all.
TEST(DesktopExecValue, QuotesThePathAsOneArgument) {
  struct Case {
    std::string path, exec;
  };
  const Case cases[] = {
      {"/usr/bin/tovra", R"("/usr/bin/tovra")"},
      {"/home/a b/Tovra App/tovra", R"("/home/a b/Tovra App/tovra")"},
      // Inside quotes ", `, $ and \ are escaped, and the file's string escaping doubles the
      // backslashes once more; % is doubled so that it is not read as a field code.
      {R"(/opt/"q"/tovra)", R"("/opt/\\"q\\"/tovra")"},
      {"/opt/$HOME/`x`/tovra", R"("/opt/\\$HOME/\\`x\\`/tovra")"},
      {R"(/opt/back\slash/tovra)", R"("/opt/back\\\\slash/tovra")"},
      {"/opt/100%/tovra", R"("/opt/100%%/tovra")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktopExecValue(c.path), c.exec) << c.path;
  }
  EXPECT_FALSE(desktopExecValue("/opt/a\nExec=/bin/evil").has_value())
      << "a line break would start a new key";
}

}  // namespace
}  // namespace tovra::runkey
