// A test program's global allocator that fails when asked: link failing_allocation.cpp into a
// program of its own (it replaces operator new for the whole program).
#pragma once

#include <new>

namespace sorvel::test_support {

// The allocation, counted on the arming thread only, that fails with std::bad_alloc; -1: none.
// A test arms it (0 fails the next one), runs the code, and reads it back below 0 once the armed
// allocation was reached.
extern thread_local long failing_allocation;

// What a call made with allocation k armed to fail came to.
struct FailedAllocation {
  bool threw = false;    // std::bad_alloc came out of the call
  bool reached = false;  // the call made allocation k (it made fewer otherwise)
};

// Calls `call()` with this thread's allocation k armed to fail, disarmed again when the call
// returns or throws std::bad_alloc (anything else it throws goes on with the allocation armed).
template <class Call>
FailedAllocation call_with_allocation_failing(long k, const Call& call) {
  FailedAllocation outcome;
  failing_allocation = k;
  try {
    call();
  } catch (const std::bad_alloc&) {
    outcome.threw = true;
  }
  outcome.reached = failing_allocation < 0;
  failing_allocation = -1;
  return outcome;
}

}  // namespace sorvel::test_support
