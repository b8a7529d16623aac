#include "base/run_stack.hpp"

// AddressSanitizer's builds run the body on a thread of its own, as a
// switch of stacks on one thread makes it warn on standard error at the
// first switch; every other build switches stacks on the calling thread.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORIN_RUN_STACK_THREAD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUORIN_RUN_STACK_THREAD 1
#endif

#if defined(__EMSCRIPTEN__)
// wasm32: one stack, its size set when the module is linked (kRunStackSize,
// see web/wasm.cmake), below the module's data so that running past it traps.
#elif defined(QUORIN_RUN_STACK_THREAD)
#include <pthread.h>
#include <signal.h>
#else
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#endif

namespace quorin {

#if defined(__EMSCRIPTEN__)
void onRunStack(void (*body)(int, char**), int argc, char** argv) { body(argc, argv); }

#elif defined(QUORIN_RUN_STACK_THREAD)
// The body runs on a thread of its own while the calling thread only waits,
// so one thread runs at any time; the interrupt is taken by the body's
// thread alone, as it would be on a single thread.
namespace {

struct RunCall {
  void (*body)(int, char**);
  int argc;
  char** argv;
  sigset_t mask;  // the signal mask that the body runs with
};

extern "C" void* runCall(void* context) {
  const RunCall& call = *static_cast<const RunCall*>(context);
  ::pthread_sigmask(SIG_SETMASK, &call.mask, nullptr);
  call.body(call.argc, call.argv);
  return nullptr;
}

}  // namespace

void onRunStack(void (*body)(int, char**), int argc, char** argv) {
  RunCall call{body, argc, argv, {}};
  // The waiting thread blocks the interrupt before the run's thread starts
  // (which inherits the mask and then restores the caller's), so that the
  // interrupt handler runs on the thread that runs the program, and the
  // program stops with it.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::pthread_sigmask(SIG_BLOCK, &interrupt, &call.mask);

  pthread_attr_t attributes;
  bool started = false;
  pthread_t thread{};
  if (::pthread_attr_init(&attributes) == 0) {
    started = ::pthread_attr_setstacksize(&attributes, kRunStackSize) == 0 &&
              ::pthread_create(&thread, &attributes, runCall, &call) == 0;
    ::pthread_attr_destroy(&attributes);
  }
  if (started) {
    ::pthread_join(thread, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &call.mask, nullptr);
    return;
  }
  ::pthread_sigmask(SIG_SETMASK, &call.mask, nullptr);
  body(argc, argv);
}

#else
namespace {

struct RunCall {
  void (*body)(int, char**);
  int argc;
  char** argv;
  ucontext_t caller;  // resumed when the body returns
  ucontext_t run;
};

// The call being run: one at a time, on the one thread.
RunCall* gCall = nullptr;

extern "C" void runCall() { gCall->body(gCall->argc, gCall->argv); }

}  // namespace

void onRunStack(void (*body)(int, char**), int argc, char** argv) {
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t guard = page > 0 ? static_cast<std::size_t>(page) : 4096;
  const std::size_t mapped = kRunStackSize + guard;
  void* base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (base == MAP_FAILED) {
    body(argc, argv);
    return;
  }
  // The lowest page is the guard: a run that overflows its stack faults
  // there instead of writing over other memory.
  RunCall call{body, argc, argv, {}, {}};
  bool ran = false;
  if (::mprotect(base, guard, PROT_NONE) == 0 && ::getcontext(&call.run) == 0) {
    call.run.uc_stack.ss_sp = static_cast<char*>(base) + guard;
    call.run.uc_stack.ss_size = kRunStackSize;
    call.run.uc_link = &call.caller;
    ::makecontext(&call.run, runCall, 0);
    gCall = &call;
    // Comes back here when runCall returns.
    ran = ::swapcontext(&call.caller, &call.run) == 0;
    gCall = nullptr;
  }
  ::munmap(base, mapped);
  if (!ran) body(argc, argv);
}
#endif

}  // namespace quorin
