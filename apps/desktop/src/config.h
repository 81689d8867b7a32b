// The shell's per-user configuration: which server to show, or whether to run offline.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace tovra {

struct Config {
  std::string ServerURL;  // JSON "server_url"; empty when none is configured
  bool Offline = false;   // JSON "offline"

  bool operator==(const Config&) const = default;
};

enum class ContentMode { Setup, Server, Offline };
ContentMode contentMode(const Config& cfg);

// <user config dir>/tovra/tovra-desktop.json
std::expected<std::string, std::string> configPath();
// TOVRA_URL wins over the file; every read failure leaves the record empty (setup mode).
Config loadConfig();
std::expected<void, std::string> save(const Config& cfg);
// The exact file text that save writes.
std::string serialiseConfig(const Config& cfg);
// Reads the members of a configuration file's text into cfg; anything unreadable is ignored.
void decodeConfig(const std::string& text, Config& cfg);

// The user's configuration directory as the platform defines it, from the environment getenv
// gives (nullopt for an absent variable). Split out so both platforms' rules can be tested here.
using Getenv = std::function<std::optional<std::string>(const char*)>;
// On Linux: $XDG_CONFIG_HOME when it is absolute, else $HOME/.config.
std::expected<std::string, std::string> userConfigDir(bool windows, const Getenv& getenv);
// The same for this process's platform and environment.
std::expected<std::string, std::string> userConfigDir();

}  // namespace tovra
