// The job runner while memory runs out on the thread that starts the others: whichever of its
// allocations fails, the jobs are all done once by the threads it has (or the failure comes out
// before any thread starts), and the program goes on.
// Its own program, with the failing allocator of tests/support.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "pdfwriter/parallel_jobs.hpp"
#include "tests/support/failing_allocation.hpp"

namespace sorvel::pdfwriter {
namespace {

using test_support::call_with_allocation_failing;

TEST(ParallelJobsMemory, AThreadThatCannotBeMadeLeavesItsShareToTheOthers) {
  // A thread fails to start while another already runs only when three or more are asked for.
  if (std::thread::hardware_concurrency() < 3) GTEST_SKIP() << "fewer than three threads here";
  constexpr std::size_t count = 200;
  bool done_on_fewer = false;
  // Allocation k fails, for every k until a run makes k allocations or fewer.
  for (long k = 0;; ++k) {
    std::vector<std::atomic<int>> runs(count);
    const auto [threw, reached] = call_with_allocation_failing(
        k, [&] { run_jobs_in_parallel(count, 8, [&](std::size_t i) { ++runs[i]; }); });
    int total = 0;
    for (const auto& job : runs) total += job;
    if (threw) {
      EXPECT_EQ(total, 0) << "allocation " << k;  // only before any job ran
    } else {
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i], 1) << "allocation " << k << ", job " << i;
      done_on_fewer = done_on_fewer || reached;
    }
    if (!reached) break;
  }
  EXPECT_TRUE(done_on_fewer);
}

}  // namespace
}  // namespace sorvel::pdfwriter
