// The shell's per-user configuration: which server to show, or whether to run offline.
#pragma once

#include <expected>
#include <string>

namespace tovra {

struct Config {
  std::string ServerURL;  // JSON "server_url"; empty when none is configured
  bool Offline = false;   // JSON "offline"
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

}  // namespace tovra
