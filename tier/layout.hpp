#pragma once
// Stage 11 (tier/README.md): where each block's code goes. Like the
// analyses before it, a function of the analysed region, taken const,
// returning a table of its own; it knows nothing of the assembler.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tier/region_analysis.hpp"

namespace quorin::tier {

// The order the blocks are emitted in (which decides what an If leaves the
// block it runs on or branches to), the order their code is placed in, and
// the block that a transfer to each one goes to.
struct Layout {
  std::vector<std::uint32_t> emitted;  // block starts, in emission order
  std::vector<std::uint32_t> placed;   // block starts, in the order of their code
  BlockTable<std::size_t> place;       // each block's place in `placed`
  // The block that a transfer inside its frame to each block goes to: the
  // block itself, or past the blocks that only jump on (see layOut).
  BlockTable<std::uint32_t> hop;
};

// `countSteps`: the region counts steps, so that a block of Labels only
// takes its own and is not jumped over.
Layout layOut(const RegionShape& region, const std::map<std::uint32_t, Block>& blocks, bool countSteps);

}  // namespace quorin::tier
