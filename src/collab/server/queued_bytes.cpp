/*
 * Keeps the byte count with atomic operations instead of a lock; moving a share empties its
 * source, so the bytes are given back once.
 */
#include "src/collab/server/queued_bytes.hpp"

#include <utility>

namespace sorvel::collab {

bool QueuedBytes::try_add(std::uint64_t n, std::uint64_t limit) {
  std::uint64_t now = bytes_.load();
  do {
    // Compares by subtraction because now + n could wrap; testing n first keeps limit - n from
    // underflowing.
    if (n > limit || now > limit - n) return false;
  } while (!bytes_.compare_exchange_weak(now, now + n));
  return true;
}

void QueuedBytes::release(std::uint64_t n) { bytes_.fetch_sub(n); }

QueuedShare::QueuedShare(QueuedShare&& other) noexcept
    : of_(std::move(other.of_)), n_(std::exchange(other.n_, 0)) {}

QueuedShare& QueuedShare::operator=(QueuedShare&& other) noexcept {
  if (this != &other) {
    give_back();
    of_ = std::move(other.of_);
    n_ = std::exchange(other.n_, 0);
  }
  return *this;
}

void QueuedShare::give_back() {
  if (of_) of_->release(n_);
  of_.reset();
  n_ = 0;
}

}  // namespace sorvel::collab
