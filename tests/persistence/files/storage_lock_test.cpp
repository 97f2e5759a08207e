#include "src/persistence/files/storage_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace sorvel::persistence {
namespace {

using namespace std::chrono_literals;

// Starts a thread that takes the lock and reports when it got it.
struct Contender {
  std::atomic<bool> acquired{false};
  std::thread thread{[this] {
    StorageGuard guard = storage_lock();
    acquired = true;
  }};
  ~Contender() {
    if (thread.joinable()) thread.join();
  }
  bool acquired_within(std::chrono::milliseconds wait) {
    auto until = std::chrono::steady_clock::now() + wait;
    while (!acquired && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    return acquired;
  }
};

TEST(StorageLock, NestedTakesPassAndOtherThreadsWaitForTheLastHandle) {
  auto outer = std::make_unique<StorageGuard>(storage_lock());
  auto inner = std::make_unique<StorageGuard>(storage_lock());  // would deadlock if not re-entrant
  EXPECT_TRUE(storage_lock_held());

  Contender other;
  EXPECT_FALSE(other.acquired_within(50ms));
  outer.reset();  // released out of order: the inner handle still holds
  EXPECT_FALSE(other.acquired_within(50ms));
  inner.reset();
  EXPECT_TRUE(other.acquired_within(5s));
  EXPECT_FALSE(storage_lock_held());
}

TEST(StorageLock, CopiesAndMovesCountAsHandles) {
  std::optional<StorageGuard> first(storage_lock());
  std::optional<StorageGuard> copy(*first);
  std::optional<StorageGuard> moved(std::move(*first));
  first.reset();  // moved-from: holds nothing
  Contender other;
  EXPECT_FALSE(other.acquired_within(30ms));
  moved.reset();
  EXPECT_FALSE(other.acquired_within(30ms));
  copy.reset();
  EXPECT_TRUE(other.acquired_within(5s));
}

TEST(StorageLock, ExceptionInsideHeldSectionReleasesIt) {
  try {
    StorageGuard guard = storage_lock();
    StorageGuard again = storage_lock();
    throw std::runtime_error("disk failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(storage_lock_held());
  Contender other;
  EXPECT_TRUE(other.acquired_within(5s));
}

TEST(StorageLock, ExcludesOtherThreadsUnderContention) {
  // Eight threads each enter nested sections many times; a non-atomic counter checked inside
  // proves that no two threads are ever inside at once.
  int inside = 0;
  long long total = 0;
  std::atomic<bool> overlap{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        StorageGuard guard = storage_lock();
        if (++inside != 1) overlap = true;
        {
          StorageGuard nested = storage_lock();
          ++total;
        }
        --inside;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(overlap);
  EXPECT_EQ(total, 8 * 2000);
}

}  // namespace
}  // namespace sorvel::persistence
