/*
 * Implements the RunKeyRegistry interface over a map of named values guarded by one mutex.
 * openForQuery and createForSet hand out Key objects that hold a shared_ptr to the registry. Each
 * Key raises openHandles_ when opened and lowers it in its destructor, so a test can check that
 * every key was released. Every call first consults failures_, so a test can make any one call
 * fail with its own text. Keys come from shared_from_this, so the registry must itself be owned by
 * a shared_ptr.
 */
#include "memory_registry.h"

#include <utility>

namespace tovra::runkey {

class MemoryRegistry::Key final : public RegistryKey {
 public:
  Key(std::shared_ptr<MemoryRegistry> reg, bool writable)
      : reg_(std::move(reg)), writable_(writable) {}
  // The shared_ptr keeps the registry alive, so the mutex is still valid even if the test dropped
  // its own pointer first.
  ~Key() override {
    std::lock_guard lock(reg_->mu_);
    --reg_->openHandles_;
  }

  std::expected<std::optional<RegistryValue>, std::string> query(std::string_view name) override {
    std::lock_guard lock(reg_->mu_);
    if (auto f = reg_->failure(Call::Query)) return std::unexpected(*f);
    auto it = reg_->values_.find(std::string(name));
    if (it == reg_->values_.end()) return std::nullopt;
    return it->second;
  }

  std::expected<void, std::string> setString(std::string_view name,
                                             std::string_view text) override {
    std::lock_guard lock(reg_->mu_);
    // A key opened for query refuses writes before any injected failure is checked, so it reports
    // denial even when a failure is set.
    if (!writable_) return std::unexpected("Access is denied.");
    if (auto f = reg_->failure(Call::SetString)) return std::unexpected(*f);
    reg_->values_[std::string(name)] = {ValueType::String, std::string(text)};
    return {};
  }

  std::expected<bool, std::string> deleteValue(std::string_view name) override {
    std::lock_guard lock(reg_->mu_);
    if (!writable_) return std::unexpected("Access is denied.");
    if (auto f = reg_->failure(Call::DeleteValue)) return std::unexpected(*f);
    // Erasing a missing name is not an error: the result is true only when a value was removed.
    return reg_->values_.erase(std::string(name)) > 0;
  }

 private:
  std::shared_ptr<MemoryRegistry> reg_;
  bool writable_;
};

std::expected<std::unique_ptr<RegistryKey>, std::string> MemoryRegistry::openForQuery() {
  std::lock_guard lock(mu_);
  // An injected failure wins over a missing key, and on either error no handle is counted.
  if (auto f = failure(Call::OpenForQuery)) return std::unexpected(*f);
  if (!keyExists_) return std::unexpected("The system cannot find the file specified.");
  ++openHandles_;
  return std::make_unique<Key>(shared_from_this(), false);
}

std::expected<std::unique_ptr<RegistryKey>, std::string> MemoryRegistry::createForSet() {
  std::lock_guard lock(mu_);
  if (auto f = failure(Call::CreateForSet)) return std::unexpected(*f);
  // Marks the key as existing even if no value is ever set through the returned handle.
  keyExists_ = true;
  ++openHandles_;
  return std::make_unique<Key>(shared_from_this(), true);
}

void MemoryRegistry::createKey() {
  std::lock_guard lock(mu_);
  keyExists_ = true;
}

bool MemoryRegistry::keyExists() const {
  std::lock_guard lock(mu_);
  return keyExists_;
}

void MemoryRegistry::put(const std::string& name, RegistryValue value) {
  std::lock_guard lock(mu_);
  keyExists_ = true;
  values_[name] = std::move(value);
}

std::optional<RegistryValue> MemoryRegistry::get(const std::string& name) const {
  std::lock_guard lock(mu_);
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::size_t MemoryRegistry::valueCount() const {
  std::lock_guard lock(mu_);
  return values_.size();
}

int MemoryRegistry::openHandles() const {
  std::lock_guard lock(mu_);
  return openHandles_;
}

void MemoryRegistry::failOn(Call call, std::string text) {
  std::lock_guard lock(mu_);
  failures_[call] = std::move(text);
}

void MemoryRegistry::clearFailures() {
  std::lock_guard lock(mu_);
  failures_.clear();
}

// Does not lock because every caller already holds mu_, and one thread may not lock a std::mutex
// twice.
std::optional<std::string> MemoryRegistry::failure(Call call) const {
  auto it = failures_.find(call);
  if (it == failures_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tovra::runkey
