#include "src/persistence/files/storage_lock.hpp"

#include <mutex>

namespace sorvel::persistence {
namespace {

// The mutex is never destroyed, so a thread that ends late in process exit can still release it.
std::mutex& storage_mutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Live handles of this thread. A plain counter: handles never leave their thread.
thread_local unsigned long handles_on_thread = 0;

}  // namespace

StorageGuard storage_lock() {
  if (handles_on_thread == 0) storage_mutex().lock();
  ++handles_on_thread;
  StorageGuard guard;
  guard.held_ = true;
  return guard;
}

bool storage_lock_held() { return handles_on_thread > 0; }

StorageGuard::StorageGuard(const StorageGuard& other) : held_(other.held_) {
  if (held_) ++handles_on_thread;
}

StorageGuard::StorageGuard(StorageGuard&& other) noexcept : held_(other.held_) { other.held_ = false; }

StorageGuard& StorageGuard::operator=(const StorageGuard& other) {
  if (this != &other) {
    if (other.held_) ++handles_on_thread;
    release();
    held_ = other.held_;
  }
  return *this;
}

StorageGuard& StorageGuard::operator=(StorageGuard&& other) noexcept {
  if (this != &other) {
    release();
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

StorageGuard::~StorageGuard() { release(); }

void StorageGuard::release() noexcept {
  if (!held_) return;
  held_ = false;
  if (--handles_on_thread == 0) storage_mutex().unlock();
}

}  // namespace sorvel::persistence
