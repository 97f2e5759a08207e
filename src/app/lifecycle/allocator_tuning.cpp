#include "src/app/lifecycle/allocator_tuning.hpp"

#include <malloc.h>

#include <mutex>

namespace sorvel::app {

void tune_allocator() {
  static std::once_flag once;
  std::call_once(once, [] {
#ifdef __GLIBC__
    // No fast bins: freeing a book's records fills them with millions of chunks, which the next
    // large allocation then sorts back one by one (about a fifth of reading a large book).
    // Small chunks are still served from each thread's cache.
    (void)::mallopt(M_MXFAST, 0);
    // Freed memory at the top of the heap stays for the next book instead of going back to the
    // system after every save. Setting it also keeps the allocator from raising its mmap
    // threshold as large blocks are freed: the book's multi-megabyte texts then always get
    // mappings of their own, given back when freed, which lowers the peak of an open.
    (void)::mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
  });
}

}  // namespace sorvel::app
