#pragma once
// Counts the heap allocations of the test process: malloc and its kin (and
// so operator new, which the C++ library builds on them) are replaced by
// counting versions that hand the work to the C library's own allocator.
#include <cstdint>

// Allocations (malloc, calloc, realloc, aligned forms) since the process began.
uint64_t heap_allocations();
