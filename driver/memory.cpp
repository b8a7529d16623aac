#include "driver/memory.hpp"

#include <gmp.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <cstdlib>
#include <new>

#include "driver/report.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define QUORIN_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORIN_SANITIZED 1
#endif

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

// Linux lets a process take more memory than the machine has and then kills
// it; with the address space bounded by RAM and swap, an allocation that
// cannot be met fails instead, and the run reports it. Sanitizer builds
// reserve far more address space than they use and are left alone.
void boundAddressSpace() {
#if !defined(QUORIN_SANITIZED)
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return;
  const rlim_t machine = static_cast<rlim_t>(info.totalram + info.totalswap) * info.mem_unit;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || machine == 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= machine) return;
  limit.rlim_cur = machine;
  ::setrlimit(RLIMIT_AS, &limit);
#endif
}

}  // namespace

void installMemoryReports() {
  mp_set_memory_functions(allocate, reallocate, release);
  std::set_new_handler(reportOutOfMemory);
  boundAddressSpace();
}

}  // namespace quorin
