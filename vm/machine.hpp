#pragma once
// The machine state: the program, the value stack, the call stack, the heap
// and the program counter. The run loop keeps the hot parts in locals and
// writes them back here only around slow paths.
#include <cstdint>
#include <memory>
#include <vector>

#include "vm/callstack.hpp"
#include "vm/heap.hpp"
#include "vm/program.hpp"
#include "vm/stack.hpp"
#include "numbers/value.hpp"
#if defined(QUORIN_TIER_ON)
#include "tier/tier.hpp"
#endif

namespace quorin {

struct VMState {
  explicit VMState(Program& p, std::size_t valueLimit = kMaxValueStack,
                   std::size_t callDepthLimit = kMaxCallDepth)
      : program(p), valstack(valueLimit), callstack(callDepthLimit) {}

  Program& program;
  // The heap is made first and dropped last: pending retrievals on the
  // stack hold it.
  Heap memory;
  ValueStack valstack;
  CallStack callstack;
  std::uint32_t pcounter = 0;
#if defined(QUORIN_TIER_ON)
  // Whether the run uses the compiling tier; tests compare the modes. The
  // tier itself is made when it first compiles.
#if defined(QUORIN_TIER_FORCE)
  tier::Mode tierMode = tier::Mode::Force;
#else
  tier::Mode tierMode = tier::Mode::Auto;
#endif
  std::unique_ptr<tier::Tier> tier;
#endif
};

// Runs the machine until `End`. Every failure is raised as a FatalError.
void vm(VMState& state);

}  // namespace quorin
