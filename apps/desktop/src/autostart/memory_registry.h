// An in-memory Run key that behaves like the registry's, for tests: typed values, a key that may
// be missing, failures on demand, and a count of open handles to show that every path closes.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "autostart/registry.h"

namespace tovra::autostart {

class MemoryRegistry final : public RunKeyRegistry,
                             public std::enable_shared_from_this<MemoryRegistry> {
 public:
  // Failures to inject, each with the text the call returns.
  struct Failures {
    std::optional<std::string> openForQuery, createForSet, query, setString, deleteValue;
  };

  std::expected<std::unique_ptr<RegistryKey>, std::string> openForQuery() override;
  std::expected<std::unique_ptr<RegistryKey>, std::string> createForSet() override;

  // Test set-up and inspection.
  void createKey();
  bool keyExists() const;
  void put(const std::string& name, RegistryValue value);
  std::optional<RegistryValue> get(const std::string& name) const;
  std::size_t valueCount() const;
  int openHandles() const;
  void fail(Failures failures);

 private:
  class Key;
  mutable std::mutex mu_;
  bool keyExists_ = false;
  std::map<std::string, RegistryValue> values_;
  int openHandles_ = 0;
  Failures failures_;
};

}  // namespace tovra::autostart
