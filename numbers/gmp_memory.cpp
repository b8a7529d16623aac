/*
 * Routes GMP's allocations through malloc, realloc and free, turning a null result into a call of
 * the installed report.
 */
#include "numbers/gmp_memory.hpp"

#include <gmp.h>

#include <cstdlib>

namespace quorin {
namespace {

void (*gOutOfMemory)() = nullptr;

[[noreturn]] void exhausted() {
  gOutOfMemory();
  std::abort();  // the report ends the process; this is never reached
}

void* allocate(std::size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr) exhausted();
  return p;
}

void* reallocate(void* old, std::size_t, std::size_t size) {
  void* p = std::realloc(old, size);
  if (p == nullptr) exhausted();
  return p;
}

void release(void* p, std::size_t) { std::free(p); }

}  // namespace

void routeGmpAllocationFailures(void (*outOfMemory)()) {
  // Set before GMP gets the functions, since exhausted calls through this pointer when an
  // allocation is refused.
  gOutOfMemory = outOfMemory;
  mp_set_memory_functions(allocate, reallocate, release);
}

}  // namespace quorin
