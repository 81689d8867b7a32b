// A throwaway HOME and XDG_CONFIG_HOME for one test, so that saving a choice or writing an
// autostart entry never touches the real user folders; and small in-memory web trees.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bundle/webfs.h"

namespace tovra::testing {

// Restores the variables it changed when it goes.
class TempHome {
 public:
  TempHome() {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME", "TOVRA_URL"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::string dir = (std::filesystem::temp_directory_path() / "tovra-test-XXXXXX").string();
    if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
    root = dir;
    configHome = root / "config";
    std::filesystem::create_directories(configHome);
    std::filesystem::create_directories(root / "home");
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    unsetenv("TOVRA_URL");
  }
  ~TempHome() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  std::filesystem::path root;
  std::filesystem::path configHome;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline constexpr std::string_view testIndexHTML = "<!doctype html><title>bundle index</title>\n";
inline constexpr std::string_view testFavicon = "<svg id=\"bundle-favicon\"></svg>\n";

// A tree holding the offline bundle (web/dist with an assets folder).
inline std::shared_ptr<const bundle::WebFS> bundledWeb() {
  return std::make_shared<bundle::WebFS>(std::map<std::string, std::string_view>{
      {"web/dist/index.html", testIndexHTML},
      {"web/dist/favicon.svg", testFavicon},
      {"web/dist/assets/x.js", "console.log(1)\n"},
  });
}

}  // namespace tovra::testing
