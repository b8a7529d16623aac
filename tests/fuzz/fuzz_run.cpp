// Fuzz target: the whole interpreter, in-process, on arbitrary source bytes
// and arbitrary standard input.
//
// Input layout: the bytes before the first NUL are the source text; the
// bytes after it (at most kMaxInput) are standard input, delivered through a
// pipe whose writer is closed, so that the run sees the end of input. A run
// ends with End, with a fatal error (rendered completely, as the handler
// would), or with exhausted memory; nothing else is acceptable.
//
// Bounds, so that every input finishes: the value stack and the call stack
// get small limits; every GMP allocation above kMaxGmpBytes is refused as
// exhausted memory; and a build with QUORIN_FUZZ_STEP_LIMIT (see
// step-limit.patch) bounds the dispatched instructions. Without that bound a
// program that loops for ever is reported by libFuzzer's -timeout.
//
// Checks beyond "no crash, no sanitizer report": no block allocated during
// a run (by operator new or by GMP) outlives the run, which catches a
// reference-count leak of any cell; and standard input's buffer is drained
// between inputs.
#include <fcntl.h>
#include <gmp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "console/input.hpp"
#include "console/output.hpp"
#include "base/fatal.hpp"
#include "front/tokeniser.hpp"
#include "vm/machine.hpp"
#include "vm/program.hpp"
#include "fuzz_support.hpp"

namespace {

constexpr std::size_t kMaxInput = 32 * 1024;          // fits a pipe's buffer
constexpr std::size_t kMaxGmpBytes = std::size_t{1} << 26;
constexpr std::size_t kValueLimit = std::size_t{1} << 18;
constexpr std::size_t kCallLimit = std::size_t{1} << 16;

// Every live GMP block, with the run that allocated it. Kept in a global so
// that blocks left behind by an allocation refused halfway through a GMP
// operation are reachable (not leak reports) until the harness frees them.
struct GmpBlocks {
  std::unordered_map<void*, std::uint64_t> live;
  std::uint64_t run = 0;
  bool refused = false;
};
GmpBlocks* gBlocks = nullptr;

// Set while the harness's own maps allocate: those blocks are not the run's.
bool gHarnessAllocating = false;
struct HarnessAllocation {
  bool saved = gHarnessAllocating;
  HarnessAllocation() { gHarnessAllocating = true; }
  ~HarnessAllocation() { gHarnessAllocating = saved; }
};

void* gmpAllocate(std::size_t size) {
  if (size > kMaxGmpBytes) {
    gBlocks->refused = true;
    throw std::bad_alloc();
  }
  void* p = std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  HarnessAllocation guard;
  gBlocks->live.emplace(p, gBlocks->run);
  return p;
}

void* gmpReallocate(void* old, std::size_t, std::size_t size) {
  if (size > kMaxGmpBytes) {
    gBlocks->refused = true;
    throw std::bad_alloc();
  }
  void* p = std::realloc(old, size);
  if (p == nullptr) throw std::bad_alloc();
  HarnessAllocation guard;
  const std::uint64_t owner = gBlocks->live[old];
  gBlocks->live.erase(old);
  gBlocks->live.emplace(p, owner);
  return p;
}

void gmpFree(void* p, std::size_t) {
  HarnessAllocation guard;
  gBlocks->live.erase(p);
  std::free(p);
}

// Every live operator-new block that a run allocated, the same way. A run
// that ends with a refused allocation unwinds from inside GMP and may leave
// cells behind, as the interpreter may, since it ends the process then. A
// run that ends any other way must leave nothing behind.
struct NewBlocks {
  std::unordered_map<void*, std::uint64_t> live;
  bool tracking = false;
};
NewBlocks* gNew = nullptr;

void track(void* p) {
  if (gNew == nullptr || !gNew->tracking || gHarnessAllocating) return;
  HarnessAllocation guard;
  gNew->live.emplace(p, gBlocks->run);
}

void untrack(void* p) {
  if (gNew == nullptr || gHarnessAllocating || p == nullptr) return;
  HarnessAllocation guard;
  gNew->live.erase(p);
}

// Frees (after a refusal) or reports (otherwise) the blocks of this run
// that are still live.
template <typename Map, typename Free>
void settleRun(Map& live, const char* what, Free freeBlock) {
  for (auto it = live.begin(); it != live.end();) {
    if (it->second != gBlocks->run) {
      ++it;
      continue;
    }
    if (!gBlocks->refused) {
      std::fprintf(stderr, "a %s block at %p outlived its run\n", what, it->first);
      __builtin_trap();
    }
    freeBlock(it->first);
    it = live.erase(it);
  }
}

void runOnce(std::string source) {
  auto program = std::make_unique<quorin::Program>(std::make_unique<quorin::Tokeniser>(std::move(source)));
  try {
    program->decodeAt(0);
    quorin::VMState state(*program, kValueLimit, kCallLimit);
    quorin::vm(state);
  } catch (const quorin::FatalError& e) {
    const std::string text = quorin::fuzzing::renderedCompletely(e);
    if (text.empty() && e.kind() != quorin::FatalKind::ErrorCall) __builtin_trap();
  } catch (const std::bad_alloc&) {
    // Exhausted memory: the interpreter reports it and ends.
  }
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  track(p);
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) track(p);
  return p;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete(void* p) noexcept {
  untrack(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gBlocks = new GmpBlocks;
  gNew = new NewBlocks;
  mp_set_memory_functions(gmpAllocate, gmpReallocate, gmpFree);
  // What the runs write goes nowhere; libFuzzer reports on standard error.
  const int devnull = ::open("/dev/null", O_WRONLY);
  if (devnull < 0 || ::dup2(devnull, STDOUT_FILENO) < 0) std::abort();
  ::close(devnull);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t sourceSize = nul ? static_cast<std::size_t>(nul - data) : size;
  const std::uint8_t* input = nul ? nul + 1 : data + size;
  std::size_t inputSize = static_cast<std::size_t>(data + size - input);
  if (inputSize > kMaxInput) inputSize = kMaxInput;

  ++gBlocks->run;
  gBlocks->refused = false;
  quorin::fuzzing::setStandardInput(input, inputSize);
  gNew->tracking = true;
  runOnce(std::string(reinterpret_cast<const char*>(data), sourceSize));
  gNew->tracking = false;
  quorin::flushOutQuietly();
  quorin::fuzzing::drainStandardInput();

  // Every block of this run is gone once its program and state are. After a
  // refused allocation, what the unwinding left behind is freed here (cells
  // first, then GMP's blocks, which those cells do not free).
  HarnessAllocation guard;
  settleRun(gBlocks->live, "GMP", [](void* p) { std::free(p); });
  settleRun(gNew->live, "operator new", [](void* p) { std::free(p); });
  return 0;
}
