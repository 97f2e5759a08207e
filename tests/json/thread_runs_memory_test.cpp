// The JSON core's thread runner while memory runs out on the thread that starts the others:
// whichever of its allocations fails, every run is made once (or the failure comes out before
// any run), and the program goes on.
// Its own program, with the failing allocator of tests/support.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "json/records/thread_runs.hpp"
#include "tests/support/failing_allocation.hpp"

namespace sorvel::json {
namespace {

using test_support::call_with_allocation_failing;

TEST(ThreadRunsMemory, ARunThatGetsNoThreadIsRunByTheCaller) {
  constexpr unsigned count = 6;
  bool failed_while_running = false;
  // Allocation k fails, for every k until a call makes k allocations or fewer.
  for (long k = 0;; ++k) {
    std::vector<std::atomic<int>> runs(count);
    const auto [threw, reached] =
        call_with_allocation_failing(k, [&] { run_on_threads(count, [&](unsigned i) { ++runs[i]; }); });
    if (threw) {
      for (const auto& run : runs) EXPECT_EQ(run, 0) << "allocation " << k;  // only before any run
    } else {
      for (unsigned i = 0; i < count; ++i) ASSERT_EQ(runs[i], 1) << "allocation " << k << ", run " << i;
      failed_while_running = failed_while_running || (reached && k >= 2);
    }
    if (!reached) break;
  }
  EXPECT_TRUE(failed_while_running);
}

}  // namespace
}  // namespace sorvel::json
