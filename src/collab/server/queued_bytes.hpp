// What waits to be written to one guest, counted in bytes wherever it waits: in the guest's own
// connection, or in the relay connection that all relay guests share. A frame counts from the
// moment it is queued until it has been written or dropped, so a guest that stops reading
// cannot make the host keep more than its bound.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace sorvel::collab {

class QueuedBytes {
 public:
  std::uint64_t bytes() const { return bytes_.load(); }
  // Counts n more bytes unless the count would then pass limit; false (nothing counted) if so.
  bool try_add(std::uint64_t n, std::uint64_t limit);
  void release(std::uint64_t n);
  // What is counted here is no longer to be written: a queue lets it go as its reader reaches it.
  void drop() { dropped_.store(true); }
  bool dropped() const { return dropped_.load(); }

 private:
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<bool> dropped_{false};
};

// One frame's part of a count, given back when the frame is gone (written, or dropped with its
// queue).
class QueuedShare {
 public:
  QueuedShare() = default;
  QueuedShare(std::shared_ptr<QueuedBytes> of, std::uint64_t n) : of_(std::move(of)), n_(n) {}
  QueuedShare(QueuedShare&& other) noexcept;
  QueuedShare& operator=(QueuedShare&& other) noexcept;
  QueuedShare(const QueuedShare&) = delete;
  QueuedShare& operator=(const QueuedShare&) = delete;
  ~QueuedShare() { give_back(); }
  const QueuedBytes* of() const { return of_.get(); }

 private:
  void give_back();
  std::shared_ptr<QueuedBytes> of_;
  std::uint64_t n_ = 0;
};

}  // namespace sorvel::collab
