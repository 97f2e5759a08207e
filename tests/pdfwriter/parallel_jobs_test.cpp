// The shared job runner: every job runs once whatever the threads, and a failing job stops the
// rest and comes out to the caller.
#include "pdfwriter/parallel_jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace sorvel::pdfwriter {
namespace {

TEST(ParallelJobs, RunsEveryJobOnceWhateverTheThreads) {
  for (const unsigned threads : {0u, 1u, 4u, 64u}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
      std::vector<std::atomic<int>> runs(count);
      run_jobs_in_parallel(count, threads, [&](std::size_t i) { ++runs[i]; });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << threads << " threads, job " << i;
    }
  }
}

TEST(ParallelJobs, AFailingJobStopsTheRestAndIsThrownToTheCaller) {
  std::vector<int> ran;
  EXPECT_THROW(run_jobs_in_parallel(10, 1,
                                    [&](std::size_t i) {
                                      ran.push_back(static_cast<int>(i));
                                      if (i == 3) throw std::runtime_error("job 3");
                                    }),
               std::runtime_error);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
  // On several threads a failure still reaches the caller, once every thread has stopped.
  EXPECT_THROW(run_jobs_in_parallel(1000, 4,
                                    [&](std::size_t i) {
                                      if (i % 100 == 7) throw std::runtime_error("failed");
                                    }),
               std::runtime_error);
}

}  // namespace
}  // namespace sorvel::pdfwriter
