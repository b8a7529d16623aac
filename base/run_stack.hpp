#pragma once
// The native stack of the run. GMP takes its scratch space from the native
// stack (tens of kilobytes for one multiplication or decimal conversion of a
// large number), so a run on whatever stack the process was started with
// would crash without a word under a small stack limit (`ulimit -s 64`).
// The run gets a stack of its own, of a size chosen here, whatever the limit:
// quorin's run and quorin-debug's alike.

#include <cstddef>

namespace quorin {

// The size of the run's stack: the usual default of a process's main stack,
// far above what GMP takes (it puts each temporary block below 32 KB on the
// stack, nested only a few levels deep).
inline constexpr std::size_t kRunStackSize = std::size_t{8} << 20;

// Runs `body(argc, argv)` on a stack of kRunStackSize bytes with a guard page
// below it, and returns when it returns. The body runs on the calling
// thread, switched to that stack and back: the process keeps one thread,
// and the system takes each of the run's writes on its single-threaded
// path (with a second thread, even one that only waits, every write costs
// more, in the C library and in the kernel). AddressSanitizer's builds
// run the body on a thread of its own instead. If the system cannot give
// the stack (too little address space, too many processes), the body runs
// on the caller's stack instead.
void onRunStack(void (*body)(int, char**), int argc, char** argv);

}  // namespace quorin
