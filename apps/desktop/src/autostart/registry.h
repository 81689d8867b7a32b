// Launch at login through a Run key: the value "Tovra" under the current user's
// Software\Microsoft\Windows\CurrentVersion\Run. The decision logic lives here, free of any
// platform API, over a small registry seam; the Windows registry and an in-memory key for tests
// sit behind that seam.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "autostart/autostart.h"

namespace tovra::runkey {

// The registry value types the Run key logic tells apart.
enum class ValueType {
  String,        // REG_SZ
  ExpandString,  // REG_EXPAND_SZ
  DWord,         // REG_DWORD
  Other,         // any other type (REG_BINARY, REG_MULTI_SZ, ...)
};

struct RegistryValue {
  ValueType type = ValueType::String;
  std::string text;  // UTF-8 contents of a string value; empty for other types
};

// One open registry key. Destroying it closes the key.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // The value of that name, or nothing when it does not exist.
  virtual std::expected<std::optional<RegistryValue>, std::string> query(std::string_view name) = 0;
  // Writes a REG_SZ value.
  virtual std::expected<void, std::string> setString(std::string_view name,
                                                     std::string_view text) = 0;
  // True when a value was deleted, false when there was none.
  virtual std::expected<bool, std::string> deleteValue(std::string_view name) = 0;
};

// The current user's Run key.
class RunKeyRegistry {
 public:
  virtual ~RunKeyRegistry() = default;
  // Opens the key with query-value access only.
  virtual std::expected<std::unique_ptr<RegistryKey>, std::string> openForQuery() = 0;
  // Opens the key with set-value access, creating it when it is missing.
  virtual std::expected<std::unique_ptr<RegistryKey>, std::string> createForSet() = 0;
};

// The absolute path of the running executable.
using ExecutablePath = std::function<std::expected<std::string, std::string>()>;

inline constexpr std::string_view runValueName = "Tovra";
inline constexpr std::string_view unexpectedTypeError = "unexpected key value type";

// Launch at login as the value "Tovra" under a Run key.
class RegistryRunKey final : public RunKey {
 public:
  RegistryRunKey(std::shared_ptr<RunKeyRegistry> registry, ExecutablePath executablePath);

  // On when the value exists as REG_SZ or REG_EXPAND_SZ, whatever path it holds. A key that
  // cannot be opened or a missing value reads as off; a value of another type is an error.
  std::expected<bool, std::string> autostartEnabled() override;
  // On writes the quoted executable path as REG_SZ; off deletes the value (a missing one is fine).
  std::expected<void, std::string> setAutostart(bool on) override;

 private:
  std::shared_ptr<RunKeyRegistry> registry_;
  ExecutablePath executablePath_;
};

}  // namespace tovra::runkey
