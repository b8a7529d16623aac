// Which cells at constant addresses every way into each block holds in
// registers, and whether every way in has made a store (the store limit
// is then known not to be 0).
#include "tier/region_analysis.hpp"

#include <algorithm>
#include <optional>

namespace quorin::tier {

namespace {

// At most kMaxKnownCells cells, ascending: those of `first` (the last of
// them when there are more), then the lowest of `rest`. A block keeps the
// cells it reads and writes itself before those it was entered with, and
// the way into a loop those of the loop's passes: a loop that uses as many
// cells as there are registers for them keeps its own.
std::vector<std::int64_t> keepCells(const std::vector<std::int64_t>& first, std::vector<std::int64_t> rest) {
  std::vector<std::int64_t> kept;
  for (auto c = first.rbegin(); c != first.rend() && kept.size() < kMaxKnownCells; ++c) {
    if (std::find(kept.begin(), kept.end(), *c) == kept.end()) kept.push_back(*c);
  }
  std::sort(rest.begin(), rest.end());
  for (const std::int64_t c : rest) {
    if (kept.size() == kMaxKnownCells) break;
    if (std::find(kept.begin(), kept.end(), c) == kept.end()) kept.push_back(c);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace

void RegionAnalysis::findCells(bool verified) {
  for (auto& entry : blocks_) {
    Block& b = entry.second;
    if (verified && loopHead(b)) continue;  // from what it knew without
    b.cells.clear();
    b.limitSet = false;
    b.allCells = !b.head || loopHead(b);
  }
  bool changed = true;
  while (changed) {
    changed = false;
    for (const auto& [start, b] : blocks_) {
      for (int copy = 0; copy < ((loopHead(b) || b.loopEntry) && !verified ? 2 : 1); ++copy) {
        if (copy == 0 && b.allCells) continue;  // not reached yet
        std::vector<std::int64_t> accessed;  // in the order of their last access
        bool limit = copy == 0 && b.limitSet;
        auto constantCell = [](const std::optional<std::int64_t>& a) {
          return a.has_value() && *a >= 0 && *a < (std::int64_t{1} << 28);
        };
        forEachAccess(code_, b.start, b.end, [&](Opcode op, std::optional<std::int64_t> a) {
          // Past a store the store limit is known not to be 0: only the
          // run loop changes it. A store at a computed address keeps the
          // cells known: its code sets the register of the cell it may be
          // at.
          if (op != Opcode::Retrieve) limit = true;
          if (!constantCell(a)) return;
          accessed.erase(std::remove(accessed.begin(), accessed.end(), *a), accessed.end());
          accessed.push_back(*a);
        });
        const std::vector<std::int64_t> known =
            keepCells(accessed, copy == 0 ? b.cells : std::vector<std::int64_t>{});
        for (const std::uint32_t n : b.next) {
          Block& t = blocks_.at(n);
          if (!internalEdge(b, t)) continue;
          // The way into a loop makes sure of what its passes know: first
          // found without it, then added to what it knows itself.
          std::vector<std::int64_t> in = known;
          bool inLimit = limit;
          // What a loop's passes leave when its entry knows nothing goes
          // round the loop only: no way out of it starts there once the
          // ways in make sure of what the passes leave.
          if (copy == 1 && b.loopEntry && !std::binary_search(b.body.begin(), b.body.end(), n)) continue;
          if (entersLoop(t, start)) {
            // A loop head keeps what its passes know.
            if (!verified || t.head) continue;
            in = keepCells(t.passCells, known);
            inLimit = limit || t.passLimit;
          }
          std::vector<std::int64_t> both;
          if (t.allCells) {
            both = in;
          } else {
            std::set_intersection(t.cells.begin(), t.cells.end(), in.begin(), in.end(), std::back_inserter(both));
          }
          const bool bothLimit = inLimit && (t.allCells || t.limitSet);
          if (t.allCells || both != t.cells || bothLimit != t.limitSet) {
            t.cells = both;
            t.limitSet = bothLimit;
            t.allCells = false;
            changed = true;
          }
        }
      }
    }
  }
  // A block that nothing reaches knows nothing.
  for (auto& entry : blocks_) {
    if (entry.second.allCells) {
      entry.second.cells.clear();
      entry.second.limitSet = false;
      entry.second.allCells = false;
    }
  }
  if (verified) return;
  for (auto& entry : blocks_) {
    Block& b = entry.second;
    if (!b.loopEntry) continue;
    b.passCells = b.cells;
    b.passLimit = b.limitSet;
  }
}

}  // namespace quorin::tier
