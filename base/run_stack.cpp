#include "base/run_stack.hpp"

#include <pthread.h>
#include <signal.h>

namespace quorin {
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

}  // namespace quorin
