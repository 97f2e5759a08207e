/*
 * Replaces the program's global operator new and delete with malloc and free, plus a per-thread
 * countdown that makes one chosen allocation throw.
 */
#include "tests/support/failing_allocation.hpp"

#include <cstdlib>
#include <new>

namespace sorvel::test_support {

thread_local long failing_allocation = -1;

}  // namespace sorvel::test_support

void* operator new(std::size_t size) {
  long& failing = sorvel::test_support::failing_allocation;
  // Armed with 2, two calls succeed and the third throws, leaving -1, which disarms it.
  if (failing >= 0 && failing-- == 0) throw std::bad_alloc();
  // malloc(0) may return null, which would look like exhausted memory.
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
