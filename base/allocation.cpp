#include "base/allocation.hpp"

#if !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#include <sys/sysinfo.h>
#endif

#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define QUORIN_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORIN_SANITIZED 1
#endif

namespace quorin {

void allocationFailed() {
  if (const std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

// wasm32 has no address space to bound: its memory's maximum, set when the
// module is linked or chosen by whoever instantiates it, is the bound, and
// an allocation past it fails as one past RLIMIT_AS does.
void boundAddressSpace() {
#if !defined(QUORIN_SANITIZED) && !defined(__EMSCRIPTEN__)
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

}  // namespace quorin
