/*
 * Puts counting versions of the C allocation functions in front of glibc's own. Each allocating
 * call raises one shared counter and passes the work on to a __libc_ function. A test reads the
 * counter twice and takes the difference.
 */
#include "alloc/allocation_counter.h"

#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {
// Plain, not atomic: the runtime has one thread, and a test reads the count
// only between its own steps.
uint64_t Allocations = 0;
}  // namespace

uint64_t heap_allocations() { return Allocations; }

extern "C" {

void* malloc(size_t size) {
  ++Allocations;
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  ++Allocations;
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  ++Allocations;
  return __libc_realloc(pointer, size);
}

// Frees leave the count alone, so a block made and released between two readings still shows.
void free(void* pointer) { __libc_free(pointer); }

void* memalign(size_t alignment, size_t size) {
  ++Allocations;
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  ++Allocations;
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
  // Counted before the result is known, so a failed request counts too.
  ++Allocations;
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"
