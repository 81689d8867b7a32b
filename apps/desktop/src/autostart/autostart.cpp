#include "autostart/autostart.h"

namespace tovra {

namespace {
// Placeholder until launch at login lands.
class NoRunKey final : public RunKey {
 public:
  std::expected<bool, std::string> autostartEnabled() override { return false; }
  std::expected<void, std::string> setAutostart(bool) override {
    return std::unexpected("not built yet");
  }
};
}  // namespace

std::shared_ptr<RunKey> platformRunKey() { return std::make_shared<NoRunKey>(); }

}  // namespace tovra
