// Which cells at constant addresses every way into each block holds in
// registers, and whether every way in has made a store (the store limit
// is then known not to be 0).
#include "tier/region_analysis.hpp"

#include <algorithm>
#include <optional>
#include <utility>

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

HeldCells findCells(const RegionShape& region, std::optional<HeldCells> first) {
  const bool verified = first.has_value();
  HeldCells held = verified ? std::move(*first) : HeldCells(region.shapes().size());
  // The blocks not reached yet (while the cells are found).
  std::vector<bool> unreached(held.size(), false);
  for (const auto& [start, b] : region.shapes()) {
    CellFacts& f = held[b.index];
    if (verified && RegionShape::loopHead(b)) continue;  // from what it knew without
    f.cells.clear();
    f.limitSet = false;
    unreached[b.index] = !b.head || RegionShape::loopHead(b);
  }
  bool changed = true;
  while (changed) {
    changed = false;
    for (const auto& [start, b] : region.shapes()) {
      for (int copy = 0; copy < ((RegionShape::loopHead(b) || b.loopEntry) && !verified ? 2 : 1); ++copy) {
        if (copy == 0 && unreached[b.index]) continue;  // not reached yet
        const CellFacts& own = held[b.index];
        std::vector<std::int64_t> accessed;  // in the order of their last access
        bool limit = copy == 0 && own.limitSet;
        auto constantCell = [](const std::optional<std::int64_t>& a) {
          return a.has_value() && *a >= 0 && *a < (std::int64_t{1} << 28);
        };
        forEachAccess(region.code(), b.start, b.end, [&](Opcode op, std::optional<std::int64_t> a) {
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
            keepCells(accessed, copy == 0 ? own.cells : std::vector<std::int64_t>{});
        for (const std::uint32_t n : b.next) {
          const BlockShape& t = region.shape(n);
          if (!RegionShape::internalEdge(b, t)) continue;
          CellFacts& into = held[t.index];
          // The way into a loop makes sure of what its passes know: first
          // found without it, then added to what it knows itself.
          std::vector<std::int64_t> in = known;
          bool inLimit = limit;
          // What a loop's passes leave when its entry knows nothing goes
          // round the loop only: no way out of it starts there once the
          // ways in make sure of what the passes leave.
          if (copy == 1 && b.loopEntry && !std::binary_search(b.body.begin(), b.body.end(), n)) continue;
          if (RegionShape::entersLoop(t, start)) {
            // A loop head keeps what its passes know.
            if (!verified || t.head) continue;
            in = keepCells(into.passCells, known);
            inLimit = limit || into.passLimit;
          }
          const bool all = unreached[t.index];
          std::vector<std::int64_t> both;
          if (all) {
            both = in;
          } else {
            std::set_intersection(into.cells.begin(), into.cells.end(), in.begin(), in.end(), std::back_inserter(both));
          }
          const bool bothLimit = inLimit && (all || into.limitSet);
          if (all || both != into.cells || bothLimit != into.limitSet) {
            into.cells = both;
            into.limitSet = bothLimit;
            unreached[t.index] = false;
            changed = true;
          }
        }
      }
    }
  }
  // A block that nothing reaches knows nothing.
  for (std::size_t k = 0; k < held.size(); ++k) {
    if (unreached[k]) {
      held[k].cells.clear();
      held[k].limitSet = false;
    }
  }
  if (verified) return held;
  for (const auto& [start, b] : region.shapes()) {
    if (!b.loopEntry) continue;
    CellFacts& f = held[b.index];
    f.passCells = f.cells;
    f.passLimit = f.limitSet;
  }
  return held;
}

}  // namespace quorin::tier
