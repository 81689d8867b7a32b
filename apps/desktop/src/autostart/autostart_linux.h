// Launch at login on Linux desktops: an XDG autostart entry, <config home>/autostart/tovra.desktop.
#pragma once

#ifndef _WIN32

#include <expected>
#include <functional>
#include <string>

#include "autostart/autostart.h"

namespace tovra::runkey {

// $XDG_CONFIG_HOME/autostart/tovra.desktop, or ~/.config/autostart/tovra.desktop when it is unset
// or not absolute.
std::expected<std::string, std::string> xdgEntryPath();

// The entry's Exec value for an executable: the path as one quoted argument.
std::expected<std::string, std::string> desktopExecValue(const std::string& path);

// The absolute path of the running executable (/proc/self/exe).
std::expected<std::string, std::string> linuxExecutablePath();

// On when the entry exists, whatever it holds; on writes it with the executable as Exec; off
// removes it (a missing entry is fine). The folder is looked up on every call.
class XdgRunKey final : public RunKey {
 public:
  using ExecutablePath = std::function<std::expected<std::string, std::string>()>;
  explicit XdgRunKey(ExecutablePath executablePath = linuxExecutablePath);

  std::expected<bool, std::string> autostartEnabled() override;
  std::expected<void, std::string> setAutostart(bool on) override;

 private:
  ExecutablePath executablePath_;
};

}  // namespace tovra::runkey

#endif
