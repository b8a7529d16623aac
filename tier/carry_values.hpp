#pragma once
// One step of an analysis that follows the value stack through a block on a
// stack of its own (of constants, ranges, terms): the instructions that only
// move values about, and every instruction the analysis does not follow.
#include <cstdint>

#include "isa/instruction.hpp"

namespace quorin::tier {

// Dup and Swap move the analysis's values as they move the stack's entries;
// any other instruction takes its operands and leaves results of which
// nothing is known (`unknown()`). `pop` and `push` are the analysis's own,
// so that what it does below the values it has (count them, make fresh
// ones) stays its own.
template <class Pop, class Push, class Unknown>
void carryValues(Opcode op, Pop&& pop, Push&& push, Unknown&& unknown) {
  switch (op) {
    case Opcode::Dup: {
      const auto v = pop();
      push(v);
      push(v);
      break;
    }
    case Opcode::Swap: {
      const auto top = pop();
      const auto under = pop();
      push(top);
      push(under);
      break;
    }
    default:
      for (std::uint32_t k = 0; k < info(op).values; ++k) pop();
      for (std::uint32_t k = 0; k < info(op).leaves; ++k) push(unknown());
      break;
  }
}

}  // namespace quorin::tier
