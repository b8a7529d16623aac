// Cells a loop holds in registers and never changes, with the offsets at
// which the loop loads from them: a load at a held cell's Integer plus a
// counter (a window entry with a range) plus a constant. Every way into the
// loop makes sure once that the cell's Integer plus the lowest of those
// offsets lies past the low constant cells that the loop holds in
// registers (at or above 0 when it holds none of them) and plus the
// highest lies below the readable length (which only grows while compiled
// code runs, and which no store of the loop can lower); a pass then checks
// none of those loads' bounds, the cell's Integer, bounded by that check,
// makes its sums with the counter free of overflow tests, and a store at
// such a sum leaves the held cells as they are.
//
// The same walk finds the loads at a counter plus a constant whose cells
// lie from 0 up: the highest of them, and the loop's stores at a counter
// plus a constant when they are at most one cell past it (a shift along
// an array; a store further out may be what grows the heap, which the way
// in would then find too short), is what the loop's entry takes as
// readable (LoopCellBounds::passReadable): every way in makes sure of it.
//
// A loop is the blocks of a frame that reach one of its entry's preds that
// the entry dominates (its ways back), without going through the entry:
// only the entry has ways in from the rest of the frame. Loops whose
// passes store at a computed address or read a character (either may be at
// the cell) or store at the cell itself take nothing.
#include "tier/region_analysis.hpp"

#include "tier/carry_values.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace quorin::tier {

namespace {

// The constant cells at the heap's start, where a program keeps its
// variables: the cells a loop loads from at a held cell plus a counter
// (its arrays) are taken to lie past those of them that the loop holds.
constexpr std::int64_t kLowCells = 64;

// A stack entry as the walk knows it: a held cell's Integer (`cell` >= 0)
// plus an Integer in `range`, an Integer in `range` (`cell` < 0), or
// nothing (`known` false).
struct Term {
  bool known = false;
  std::int64_t cell = -1;
  Interval range;
};

Term interval(const Interval& range) { return Term{true, -1, range}; }

}  // namespace

LoopCellBounds findCellBounds(const RegionShape& region, const HeldCells& cells, const CounterRanges& ranges) {
  const Instr* const code = region.code();
  LoopCellBounds found;
  found.cellBounds.resize(region.shapes().size());
  found.passReadable.assign(region.shapes().size(), 0);
  for (const auto& [start, entry] : region.shapes()) {
    if (!(entry.loopEntry && !entry.head) && !RegionShape::loopHead(entry)) continue;
    // The loop's blocks: from its ways back, through preds, to the entry.
    std::set<std::uint32_t> loop;
    if (!region.loopBlocks(start, loop)) continue;
    // The cells every block of the loop holds, less those it may change.
    const std::vector<std::int64_t>& entryCells = cells[entry.index].cells;
    std::set<std::int64_t> held(entryCells.begin(), entryCells.end());
    for (const std::uint32_t at : loop) {
      const BlockShape& b = region.shape(at);
      std::set<std::int64_t> both;
      for (const std::int64_t c : cells[b.index].cells) {
        if (held.count(c) != 0) both.insert(c);
      }
      held = both;
      forEachAccess(code, b.start, b.end, [&](Opcode op, std::optional<std::int64_t> address) {
        if (op == Opcode::Retrieve) return;
        if (!address) {
          held.clear();
        } else {
          held.erase(*address);
        }
      });
      for (std::uint32_t p = b.start; p < b.end; ++p) {
        const Opcode op = opAt(code, p);
        if (op == Opcode::Call || op == Opcode::Return || op == Opcode::ReadNum) held.clear();
      }
    }
    // The offsets at which each held cell is loaded from, plus a counter;
    // the highest cells loaded from and stored at a counter plus a constant.
    std::map<std::int64_t, Interval> offsets;
    std::int64_t loaded = 0, stored = 0;
    for (const std::uint32_t at : loop) {
      const BlockShape& b = region.shape(at);
      std::vector<Term> st;
      for (const Interval& range : ranges[b.index]) st.push_back(range == kSmallRange ? Term{} : interval(range));
      std::map<std::int64_t, Term> kept;  // constant cells stored in the block
      auto pop = [&] {
        if (st.empty()) return Term{};
        const Term t = st.back();
        st.pop_back();
        return t;
      };
      auto push = [&](const Term& t) { st.push_back(t); };
      // A counter plus a constant: cells from `lo` to `hi`, at or above 0
      // and addressed by displacement.
      auto counted = [](const Term& a) {
        return a.known && a.cell < 0 && a.range.lo < a.range.hi && a.range.lo >= 0 && a.range.hi < kMaxOffset;
      };
      for (std::uint32_t p = b.start; p < b.end; ++p) {
        const Opcode op = opAt(code, p);
        switch (op) {
          case Opcode::Push: {
            const Value v = code[p].pushValue();
            const std::int64_t k = v.smallValue();
            st.push_back(!v.isSmall() || !moderate(k) ? Term{} : interval({k, k}));
            break;
          }
          case Opcode::Plus:
          case Opcode::Minus: {
            const Term r = pop();
            const Term l = pop();
            Term out;
            const bool plus = op == Opcode::Plus;
            if (l.known && r.known && (l.cell < 0 || r.cell < 0) && (plus || r.cell < 0)) {
              out.known = true;
              out.cell = std::max(l.cell, r.cell);
              out.range = plus ? Interval{l.range.lo + r.range.lo, l.range.hi + r.range.hi}
                               : Interval{l.range.lo - r.range.hi, l.range.hi - r.range.lo};
              if (!moderate(out.range.lo) || !moderate(out.range.hi)) out = Term{};
            }
            st.push_back(out);
            break;
          }
          case Opcode::Store:
          case Opcode::ReadChar: {
            const Term v = op == Opcode::Store ? pop() : Term{};
            const Term a = pop();
            if (a.known && a.cell < 0 && a.range.lo == a.range.hi) {
              kept[a.range.lo] = v;
            } else {
              // It may be at any of them.
              kept.clear();
            }
            if (op == Opcode::Store && counted(a)) stored = std::max(stored, a.range.hi + 1);
            break;
          }
          case Opcode::Retrieve: {
            const Term a = pop();
            Term out;
            if (a.known && a.cell >= 0) {
              const auto [it, fresh] = offsets.try_emplace(a.cell, a.range);
              if (!fresh) it->second = hull(it->second, a.range);
            } else if (a.known && a.range.lo == a.range.hi) {
              const auto s = kept.find(a.range.lo);
              if (s != kept.end()) {
                out = s->second;
              } else if (held.count(a.range.lo) != 0) {
                out = Term{true, a.range.lo, {0, 0}};
              }
            } else if (counted(a)) {
              loaded = std::max(loaded, a.range.hi + 1);
            }
            st.push_back(out);
            break;
          }
          default:
            carryValues(op, pop, push, [] { return Term{}; });
            break;
        }
      }
    }
    // A store one cell past the loads (a shift along the array) is made
    // sure of with them; one further out may be what grows the heap.
    if (loaded > 0) found.passReadable[entry.index] = stored <= loaded + 1 ? std::max(loaded, stored) : loaded;
    if (entry.head) continue;
    // The loads' cells are made sure of lying past the low constant cells
    // that the loop holds in registers: a store at the same sums, after
    // the loop or in a block it branches to, then keeps those cells known.
    std::int64_t floor = 0;
    for (const std::int64_t c : entryCells) {
      if (c < kLowCells) floor = std::max(floor, c + 1);
    }
    for (const std::uint32_t at : loop) {
      std::vector<CellBound>& bounds = found.cellBounds[region.shape(at).index];
      for (const auto& [cell, range] : offsets) {
        if (held.count(cell) == 0) continue;
        bounds.push_back(CellBound{cell, range, floor});
      }
    }
  }
  return found;
}

}  // namespace quorin::tier
