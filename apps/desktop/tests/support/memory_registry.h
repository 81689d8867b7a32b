// An in-memory Run key that behaves like the registry's, for tests: typed values, a key that may
// be missing, failures on demand, and a count of open handles to show that every path closes.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "autostart/registry.h"

namespace tovra::runkey {

class MemoryRegistry final : public RunKeyRegistry,
                             public std::enable_shared_from_this<MemoryRegistry> {
 public:
  // The calls a test can make fail.
  enum class Call { OpenForQuery, CreateForSet, Query, SetString, DeleteValue };

  std::expected<std::unique_ptr<RegistryKey>, std::string> openForQuery() override;
  std::expected<std::unique_ptr<RegistryKey>, std::string> createForSet() override;

  // Test set-up and inspection.
  void createKey();
  bool keyExists() const;
  void put(const std::string& name, RegistryValue value);
  std::optional<RegistryValue> get(const std::string& name) const;
  std::size_t valueCount() const;
  int openHandles() const;
  // From now on the call fails with that text, until clearFailures().
  void failOn(Call call, std::string text);
  void clearFailures();

 private:
  class Key;
  mutable std::mutex mu_;
  bool keyExists_ = false;
  std::map<std::string, RegistryValue> values_;
  int openHandles_ = 0;
  std::map<Call, std::string> failures_;
  std::optional<std::string> failure(Call call) const;  // caller holds mu_
};

}  // namespace tovra::runkey
