// Managed shared states: one instance per type, registered by start-up before the
// first command can arrive and looked up by type afterwards. Registration order is
// kept so start-up can be checked.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace sorvel::app {

class StateRegistry {
 public:
  // Registers the one instance of T. A second registration of the same type is a
  // programming error and is ignored (the first stays).
  template <class T>
  void add(std::string_view name, std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = states_.emplace(std::type_index(typeid(T)), std::static_pointer_cast<void>(state));
    if (inserted) order_.emplace_back(name);
  }

  // The instance of T, or null when start-up never registered one.
  template <class T>
  T* find() const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // The instance of T as shared, for holders that must not outlive it; null when never registered.
  template <class T>
  std::shared_ptr<T> shared() const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  // Names in the order they were registered.
  std::vector<std::string> order() const {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
  std::vector<std::string> order_;
};

}  // namespace sorvel::app
