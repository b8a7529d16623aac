#pragma once
// The machine state: the program, the value stack, the call stack, the heap
// and the program counter. The run loop keeps the hot parts in locals and
// writes them back here only around slow paths.
#include <cstdint>
#include <vector>

#include "vm/heap.hpp"
#include "vm/program.hpp"
#include "vm/stack.hpp"
#include "vm/value.hpp"

namespace quorin {

// The call stack's largest depth: 2^28 calls in progress (1 GiB).
inline constexpr std::size_t kMaxCallDepth = std::size_t{1} << 28;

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
