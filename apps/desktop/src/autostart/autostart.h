// Launch at login over a small run-key seam: the Windows registry's Run key, an XDG autostart
// entry on Linux, and an in-memory key for tests.
#pragma once

#include <expected>
#include <memory>
#include <string>

namespace tovra {

class RunKey {
 public:
  virtual ~RunKey() = default;
  virtual std::expected<bool, std::string> autostartEnabled() = 0;
  virtual std::expected<void, std::string> setAutostart(bool on) = 0;
};

// The platform's run key: the registry on Windows, ~/.config/autostart/tovra.desktop elsewhere.
std::shared_ptr<RunKey> platformRunKey();

}  // namespace tovra
