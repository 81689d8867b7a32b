#include "config.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "http/http.h"
#include "http/json.h"

namespace tovra {

namespace {

std::optional<std::string> processEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

#ifdef _WIN32
std::expected<void, std::string> makeDirs(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected("mkdir " + dir.string() + ": " + ec.message());
  return {};
}

std::expected<void, std::string> writeFile(const std::filesystem::path& file,
                                           const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected("open " + file.string() + ": cannot create file");
  out << text;
  out.close();
  if (!out) return std::unexpected("write " + file.string() + ": write failed");
  return {};
}
#else
std::string errnoText(const std::string& op, const std::string& path, int err) {
  return op + " " + path + ": " + std::strerror(err);
}

// Creates dir and its missing parents with permission 0755 (less the umask).
std::expected<void, std::string> makeDirs(const std::filesystem::path& dir) {
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected("mkdir " + dir.string() + ": not a directory");
  }
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto made = makeDirs(dir.parent_path()); !made) return made;
  }
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    return std::unexpected(errnoText("mkdir", dir.string(), errno));
  }
  return {};
}

// Creates or truncates file (new files get permission 0600) and writes text into it.
std::expected<void, std::string> writeFile(const std::filesystem::path& file,
                                           const std::string& text) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errnoText("open", file.string(), errno));
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return std::unexpected(errnoText("write", file.string(), err));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return std::unexpected(errnoText("close", file.string(), errno));
  return {};
}
#endif

}  // namespace

ContentMode contentMode(const Config& cfg) {
  if (cfg.Offline) return ContentMode::Offline;
  if (!cfg.ServerURL.empty()) return ContentMode::Server;
  return ContentMode::Setup;
}

std::expected<std::string, std::string> userConfigDir(bool windows, const Getenv& getenv) {
  if (windows) {
    auto dir = getenv("AppData");
    if (!dir || dir->empty()) return std::unexpected("%AppData% is not defined");
    return *dir;
  }
  // The base-directory rules ignore a relative value, as if the variable were unset.
  auto dir = getenv("XDG_CONFIG_HOME");
  if (dir && dir->starts_with('/')) return *dir;
  auto home = getenv("HOME");
  if (!home || home->empty()) {
    return std::unexpected("neither $XDG_CONFIG_HOME nor $HOME are defined");
  }
  return *home + "/.config";
}

std::expected<std::string, std::string> userConfigDir() {
#ifdef _WIN32
  constexpr bool windows = true;
#else
  constexpr bool windows = false;
#endif
  return userConfigDir(windows, processEnv);
}

std::expected<std::string, std::string> configPath() {
  auto dir = userConfigDir();
  if (!dir) return std::unexpected(dir.error());
  return (std::filesystem::path(*dir) / "tovra" / "tovra-desktop.json").string();
}

void decodeConfig(const std::string& text, Config& cfg) {
  // Decoded as JSON decoders fill a record: each member whose name matches a field (in any case)
  // sets it in the order written, so a repeated member's last value wins; a value of the wrong
  // type is skipped while the others still count; null leaves a field as it is. A text that is
  // not one JSON object sets nothing.
  std::vector<std::pair<std::string, nlohmann::json>> members;
  std::string key;
  auto collect = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (depth == 1 && event == Event::key) key = parsed.get<std::string>();
    if (depth == 1 && event == Event::value) members.emplace_back(key, parsed);
    return depth <= 1;  // nested values are not kept
  };
  auto doc = nlohmann::json::parse(text, collect, false);
  if (doc.is_discarded() || !doc.is_object()) return;
  for (const auto& [name, value] : members) {
    if (http::equalFold(name, "server_url") && value.is_string()) {
      cfg.ServerURL = value.get<std::string>();
    } else if (http::equalFold(name, "offline") && value.is_boolean()) {
      cfg.Offline = value.get<bool>();
    }
  }
}

Config loadConfig() {
  Config cfg;
  cfg.ServerURL = processEnv("TOVRA_URL").value_or("");
  if (!cfg.ServerURL.empty()) return cfg;  // the file is not read at all
  auto path = configPath();
  if (!path) return cfg;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return cfg;
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) return cfg;
  decodeConfig(text.str(), cfg);
  return cfg;
}

std::string serialiseConfig(const Config& cfg) {
  return "{\n  \"server_url\": " + http::jsonText(cfg.ServerURL) +
         ",\n  \"offline\": " + (cfg.Offline ? "true" : "false") + "\n}";
}

std::expected<void, std::string> save(const Config& cfg) {
  auto path = configPath();
  if (!path) return std::unexpected(path.error());
  const std::filesystem::path file(*path);
  if (auto made = makeDirs(file.parent_path()); !made) return made;

  return writeFile(file, serialiseConfig(cfg));
}

}  // namespace tovra
