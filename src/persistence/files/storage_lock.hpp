// The process-wide storage lock, re-entrant within a thread.
//
// Every read and write of a project, World, branch or side file runs under it, so two
// storage steps of this process never interleave. Lock order: the storage lock first,
// then any store-specific lock (for example the World save lock); nothing takes a
// store-specific lock without holding this one.
#pragma once

namespace sorvel::persistence {

// One handle to the calling thread's hold on the lock. Copies add a handle; the lock is
// released when the thread's last handle goes. Handles stay on the thread that took them.
class [[nodiscard]] StorageGuard {
 public:
  StorageGuard(const StorageGuard& other);
  StorageGuard(StorageGuard&& other) noexcept;
  StorageGuard& operator=(const StorageGuard& other);
  StorageGuard& operator=(StorageGuard&& other) noexcept;
  ~StorageGuard();

 private:
  friend StorageGuard storage_lock();
  StorageGuard() = default;
  void release() noexcept;
  bool held_ = false;
};

// Waits until the calling thread holds the lock; a thread that already holds it passes at once.
StorageGuard storage_lock();

// Whether the calling thread holds the lock (for checks in code that relies on a caller's hold).
bool storage_lock_held();

}  // namespace sorvel::persistence
