// A slot holding a shared_ptr that readers copy and writers replace whole, each in one step, so
// a reader sees the old or the new value and never a mix.
//
// std::atomic<std::shared_ptr<T>> is the natural type for this, but libstdc++ 12 releases the
// internal lock of its load() with a relaxed store: the read of the stored pointer is then not
// ordered before a concurrent store (ThreadSanitizer reports it, and a weakly ordered CPU could
// pair a new pointer with the old reference count). The mutex here guards a pointer copy only.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace tovra {

template <class T>
class SharedSlot {
 public:
  SharedSlot() = default;
  explicit SharedSlot(std::shared_ptr<T> value) : value_(std::move(value)) {}
  SharedSlot(const SharedSlot&) = delete;
  SharedSlot& operator=(const SharedSlot&) = delete;

  std::shared_ptr<T> load() const {
    std::lock_guard lock(mu_);
    return value_;
  }

  void store(std::shared_ptr<T> value) {
    {
      std::lock_guard lock(mu_);
      value_.swap(value);
    }
    // The old value is released here, outside the lock: its destructor may take a while.
  }

 private:
  mutable std::mutex mu_;
  std::shared_ptr<T> value_;
};

}  // namespace tovra
