/*
 * Counts calls to pthread_create in one atomic by defining the function here, then passes them to
 * the system's.
 */
#include "tests/support/thread_starts.hpp"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace {
std::atomic<long> started{0};
}

extern "C" int pthread_create(pthread_t* __restrict thread, const pthread_attr_t* __restrict attr,
                              void* (*start)(void*), void* __restrict arg) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  // RTLD_NEXT skips this definition, which would otherwise call itself.
  static const Create system_create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  // Counted first, so failed starts count too.
  ++started;
  return system_create(thread, attr, start, arg);
}

long sorvel::test_support::threads_started() { return started.load(); }
