// Independent jobs spread over a few threads, the caller's among them.
#pragma once

#include <cstddef>
#include <functional>

namespace sorvel::pdfwriter {

// Runs job(0) to job(count - 1), each once, on at most `threads` threads (never more than the
// machine has or than there are jobs). A thread that cannot be started (nor memory had for it)
// leaves its share to the others; no memory for the list of threads throws std::bad_alloc
// before any job runs. When a job throws, no further job starts, and the first exception is
// thrown again once every thread has stopped.
void run_jobs_in_parallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job);

}  // namespace sorvel::pdfwriter
