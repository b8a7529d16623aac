#pragma once
// The region compiler: from the decoded instructions to machine code.
#include <cstddef>
#include <cstdint>

#include "isa/instruction.hpp"
#include "tier/code_memory.hpp"
#include "tier/tier.hpp"

namespace quorin::tier {

struct Compiled {
  Entry entry = nullptr;
  std::size_t bytes = 0;     // machine code
  std::uint32_t positions = 0;  // instructions covered
  // The region stopped at a position not decoded yet or at a transfer not
  // resolved yet: compiled again later, it may cover more.
  bool incomplete = false;
};

// Compiles the region that starts at `entry`. `countSteps` makes every
// block take its length from the step budget. Returns no entry when there
// is nothing to compile at `entry` or the code memory is full.
Compiled compileRegion(const Instr* code, std::uint32_t decoded, std::uint32_t entry,
                       bool countSteps, CodeMemory& memory,
                       std::uint32_t maxPositions = kMaxRegionPositions);

}  // namespace quorin::tier
