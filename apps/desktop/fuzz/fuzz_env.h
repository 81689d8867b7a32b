// What every fuzz target shares: a throw-away configuration folder, so that a choice the input
// makes is saved there and never in the real one.
#pragma once

#include <stdlib.h>

#include <expected>
#include <string>

#include "autostart/autostart.h"

namespace tovra::fuzz {

// Points XDG_CONFIG_HOME and HOME at a fresh temporary folder, once per process.
inline void useTemporaryHome() {
  static const bool done = [] {
    char folder[] = "/tmp/tovra-fuzz.XXXXXX";
    if (::mkdtemp(folder) == nullptr) ::abort();
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    ::setenv("HOME", folder, 1);
    ::unsetenv("TOVRA_URL");
    return true;
  }();
  (void)done;
}

// Launch at login that is always off and changes nothing.
class InertRunKey final : public RunKey {
 public:
  std::expected<bool, std::string> autostartEnabled() override { return false; }
  std::expected<void, std::string> setAutostart(bool) override { return {}; }
};

}  // namespace tovra::fuzz
