// A test program's global allocator that fails when asked: link failing_allocation.cpp into a
// program of its own (it replaces operator new for the whole program).
#pragma once

namespace sorvel::test_support {

// The allocation, counted on the arming thread only, that fails with std::bad_alloc; -1: none.
// A test arms it (0 fails the next one), runs the code, and reads it back below 0 once the armed
// allocation was reached.
extern thread_local long failing_allocation;

}  // namespace sorvel::test_support
