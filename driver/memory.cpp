#include "driver/memory.hpp"

#include <gmp.h>

#include <cstdlib>
#include <new>

#include "base/allocation.hpp"
#include "driver/report.hpp"

namespace quorin {
namespace {

// GMP cannot go on without the memory it asks for, and it holds no state
// that the end of the process needs: report at once, from inside GMP.
void* allocate(std::size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr) reportOutOfMemory();
  return p;
}

void* reallocate(void* old, std::size_t, std::size_t size) {
  void* p = std::realloc(old, size);
  if (p == nullptr) reportOutOfMemory();
  return p;
}

void release(void* p, std::size_t) { std::free(p); }

}  // namespace

void installMemoryReports() {
  mp_set_memory_functions(allocate, reallocate, release);
  std::set_new_handler(reportOutOfMemory);
  boundAddressSpace();
}

}  // namespace quorin
