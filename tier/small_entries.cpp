// Which window entries every way into each block leaves small.
#include "tier/region_analysis.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace quorin::tier {

// From the most (every window entry small) down to the fixed point: each
// block, entered with its window's entries as known, leaves at its end
// what its instructions make of them (a pushed constant, a result, an
// entry that Dup tested are small; an entry read from memory is not known
// to be), and each block keeps only what every way into it leaves small.
// Nothing is known of what a head's prologue loads; a head that its frame
// goes back to is found twice: first entered from its prologue knowing
// nothing too, which leaves it what its frame's passes alone make small;
// then its prologue makes sure of that, and the rest is found again from
// it (an entry that a loop only carries round is then not taken as small).
SmallEntries findSmall(const RegionShape& region, const Widths& widths, std::optional<SmallEntries> first) {
  const bool verified = first.has_value();
  const Instr* const code = region.code();
  SmallEntries small = verified ? std::move(*first) : SmallEntries(region.shapes().size());
  for (const auto& [start, b] : region.shapes()) {
    if (verified && RegionShape::loopHead(b)) continue;  // from what it knew without
    small[b.index] = std::vector<bool>(static_cast<std::size_t>(widthAt(widths, b.frame, b.depth)),
                                       !b.head || RegionShape::loopHead(b));
  }
  bool changed = true;
  while (changed) {
    changed = false;
    for (const auto& [start, b] : region.shapes()) {
      // Without its prologue's checks, a head that its frame goes back to
      // is also entered from its prologue knowing nothing of its window.
      for (int copy = 0; copy < (RegionShape::loopHead(b) && !verified ? 2 : 1); ++copy) {
        const std::vector<bool>& own = small[b.index];
        const std::vector<bool> entry = copy == 0 ? own : std::vector<bool>(own.size(), false);
        // Positions from `low` up; below it nothing is known.
        std::int32_t low = b.depth - static_cast<std::int32_t>(entry.size());
        std::vector<bool> st = entry;
        auto pop = [&] {
          if (st.empty()) {
            --low;
            return false;
          }
          const bool v = st.back();
          st.pop_back();
          return v;
        };
        for (std::uint32_t p = b.start; p < b.end; ++p) {
          const Opcode op = opAt(code, p);
          switch (op) {
            case Opcode::Push: st.push_back(true); break;
            case Opcode::Dup:
              pop();
              st.push_back(true);
              st.push_back(true);
              break;
            case Opcode::Swap: {
              const bool top = pop();
              const bool under = pop();
              st.push_back(top);
              st.push_back(under);
              break;
            }
            case Opcode::Plus:
            case Opcode::Minus:
            case Opcode::Times:
            case Opcode::Divide:
            case Opcode::Modulo:
              pop();
              pop();
              st.push_back(true);
              break;
            case Opcode::Retrieve:
              pop();
              st.push_back(true);
              break;
            default:
              // Anything else takes its operands and leaves nothing known.
              for (std::uint32_t k = 0; k < info(op).values; ++k) pop();
              for (std::uint32_t k = 0; k < info(op).leaves; ++k) st.push_back(false);
              break;
          }
        }
        for (const std::uint32_t n : b.next) {
          const BlockShape& t = region.shape(n);
          if (!RegionShape::internalEdge(b, t)) continue;
          std::vector<bool>& into = small[t.index];
          const std::int32_t bottom = t.depth - static_cast<std::int32_t>(into.size());
          for (std::size_t k = 0; k < into.size(); ++k) {
            const std::int32_t q = bottom + static_cast<std::int32_t>(k);
            const bool known = q >= low && q - low < static_cast<std::int32_t>(st.size()) &&
                               st[static_cast<std::size_t>(q - low)];
            if (into[k] && !known) {
              into[k] = false;
              changed = true;
            }
          }
        }
      }
    }
  }
  return small;
}

}  // namespace quorin::tier
