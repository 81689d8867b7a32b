/*
 * Reads and writes the login launch value through the RunKeyRegistry seam, so the same logic runs
 * over the Windows registry or a test double. Each call opens its own key, and that key closes
 * when the handle leaves scope.
 */
#include "autostart/registry.h"

#include <utility>

namespace tovra::runkey {

RegistryRunKey::RegistryRunKey(std::shared_ptr<RunKeyRegistry> registry,
                               ExecutablePath executablePath)
    : registry_(std::move(registry)), executablePath_(std::move(executablePath)) {}

std::expected<bool, std::string> RegistryRunKey::autostartEnabled() {
  auto key = registry_->openForQuery();
  if (!key) return false;  // no Run key at all: nothing starts at login
  auto value = (*key)->query(runValueName);
  if (!value) return std::unexpected(value.error());
  if (!value->has_value()) return false;
  switch ((*value)->type) {
    case ValueType::String:
    case ValueType::ExpandString:
      return true;
    default:
      return std::unexpected(std::string(unexpectedTypeError));
  }
}

std::expected<void, std::string> RegistryRunKey::setAutostart(bool on) {
  auto key = registry_->createForSet();
  if (!key) return std::unexpected(key.error());
  if (!on) {
    auto deleted = (*key)->deleteValue(runValueName);
    if (!deleted) return std::unexpected(deleted.error());
    // A false result, meaning there was no value to delete, still counts as success.
    return {};
  }
  auto path = executablePath_();
  if (!path) return std::unexpected(path.error());
  // The quotes keep a path with spaces, such as C:\Program Files\x.exe, together as one command.
  return (*key)->setString(runValueName, "\"" + *path + "\"");
}

}  // namespace tovra::runkey
