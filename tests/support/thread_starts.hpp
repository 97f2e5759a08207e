// A test program's count of the threads it starts: link thread_starts.cpp into a program of its
// own (it stands in for pthread_create for the whole program and hands every call on).
#pragma once

namespace sorvel::test_support {

// The threads the program has started so far, by any means (std::thread, std::async, …).
long threads_started();

}  // namespace sorvel::test_support
