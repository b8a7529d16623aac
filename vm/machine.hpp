#pragma once
// The machine state: the program, the value stack, the call stack, the heap
// and the program counter. The run loop keeps the hot parts in locals and
// writes them back here only around slow paths.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "vm/heap.hpp"
#include "vm/program.hpp"
#include "vm/value.hpp"

namespace quorin {

// The value stack's largest size: 2^28 entries (2 GiB). A program that
// pushes without end stops here with a clear message instead of being
// killed by the operating system when memory runs out.
inline constexpr std::size_t kMaxValueStack = std::size_t{1} << 28;
// The call stack's largest depth: 2^28 calls in progress (1 GiB).
inline constexpr std::size_t kMaxCallDepth = std::size_t{1} << 28;

class ValueStack {
 public:
  explicit ValueStack(std::size_t limit = kMaxValueStack) : limit_(limit) {}
  ValueStack(const ValueStack&) = delete;
  ValueStack& operator=(const ValueStack&) = delete;
  ~ValueStack() {
    for (Value* p = base_; p != top_; ++p) release(*p);
    std::free(base_);
  }

  Value* base() const { return base_; }
  Value* top() const { return top_; }
  Value* end() const { return end_; }
  void setTop(Value* top) { top_ = top; }
  std::size_t size() const { return static_cast<std::size_t>(top_ - base_); }

  // Makes room for at least one more entry; raises beyond the limit.
  void grow();

 private:
  std::size_t limit_;
  Value* base_ = nullptr;
  Value* top_ = nullptr;
  Value* end_ = nullptr;
};

struct VMState {
  explicit VMState(Program& p, std::size_t valueLimit = kMaxValueStack,
                   std::size_t callDepthLimit = kMaxCallDepth)
      : program(p), valstack(valueLimit), callLimit(callDepthLimit) {}

  Program& program;
  ValueStack valstack;
  std::vector<std::uint32_t> callstack;  // return positions, most recent last
  std::size_t callLimit;
  Heap memory;
  std::uint32_t pcounter = 0;
};

// Runs the machine until `End`. Every failure is raised as a FatalError.
void vm(VMState& state);

}  // namespace quorin
