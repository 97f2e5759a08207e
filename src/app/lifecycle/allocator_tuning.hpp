#pragma once

namespace sorvel::app {

// Sets the C library's allocator for the program's load: a large book is millions of small
// records made and freed by several threads at once. Safe to call more than once.
void tune_allocator();

}  // namespace sorvel::app
