// The checks that make a block's facts true on a way in from outside its
// frame (rule 4), one for each fact that crosses a block's start (rule 3),
// in the order the analyses find them: the stack's bounds, the window's
// entries small, the window's ranges, what is known of the heap, and the
// bounds of the held cells that the block's loops load from. Each exits to
// `exit` where its fact does not hold, in the state of rule 2.
#include "tier/region_compiler.hpp"

#include <algorithm>

namespace quorin::tier {

// Positions `lo` to `hi` (from the frame's base) must exist and fit.
// Makes sure of `known` on a way in (rules 2, 4).
void RegionCompiler::emitStackCheck(std::int32_t lo, std::int32_t hi, const Label& exit) {
  x86::Compiler& cc = *cc_;
  if (lo < 0) {
    x86::Gp t = cc.newIntPtr();
    cc.lea(t, stackAt(lo));
    cc.cmp(t, field(offsetof(Context, stackBase)));
    cc.jb(exit);
  }
  if (hi > 0) {
    x86::Gp t = cc.newIntPtr();
    cc.lea(t, stackAt(hi));
    cc.cmp(t, field(offsetof(Context, stackEnd)));
    cc.ja(exit);
  }
}

// A block's window read from memory, on a way in from outside its frame:
// the entries its frame takes as small are tested (none at a head that its
// frame does not go back to, which knows nothing of them).
// Makes sure of `small` on a way in (rule 4).
void RegionCompiler::loadWindow(const Block& b, const Label& exit) {
  x86::Compiler& cc = *cc_;
  const std::int32_t width = widthAt(b.frame, b.depth);
  for (std::int32_t k = 0; k < width; ++k) {
    const x86::Gp r = held_.window(b.frame, b.depth - width + k);
    cc.mov(r, stackAt(b.depth - width + k));
    if (b.small[static_cast<std::size_t>(k)]) {
      cc.test(r, 1);
      cc.jnz(exit);
    }
  }
}

// The ranges that a block's frame takes its window's entries to lie in,
// made sure of from the window just loaded (each tested small first).
// Makes sure of `ranges` on a way in (rule 4).
void RegionCompiler::checkRanges(const Block& b, const Label& exit) {
  x86::Compiler& cc = *cc_;
  const std::int32_t width = widthAt(b.frame, b.depth);
  for (std::int32_t k = 0; k < width && k < static_cast<std::int32_t>(b.ranges.size()); ++k) {
    const Interval& range = b.ranges[static_cast<std::size_t>(k)];
    if (range == kSmallRange) continue;
    const x86::Gp r = held_.window(b.frame, b.depth - width + k);
    if (!b.small[static_cast<std::size_t>(k)]) {
      cc.test(r, 1);
      cc.jnz(exit);
    }
    checkRange(r, range, exit);
  }
}

// A small Integer's register within `range` (an end at the small range's
// edge is not compared), or on to `exit`.
void RegionCompiler::checkRange(const x86::Gp& r, const Interval& range, const Label& exit) {
  x86::Compiler& cc = *cc_;
  auto compare = [&](std::int64_t v, InstId jcc) {
    const std::int64_t tagged = taggedOf(v);
    if (fitsInt32(tagged)) {
      cc.cmp(r, static_cast<std::int32_t>(tagged));
    } else {
      x86::Gp t = cc.newInt64();
      cc.mov(t, tagged);
      cc.cmp(r, t);
    }
    cc.emit(jcc, exit);
  };
  if (range.lo > Value::kSmallMin) compare(range.lo, x86::Inst::kIdJl);
  if (range.hi < Value::kSmallMax) compare(range.hi, x86::Inst::kIdJg);
}

// What a block's frame takes as known of the heap at its start, made sure
// of on a way in from outside the frame (everything is in memory there):
// the store limit not 0, the constant cells found readable below the
// readable length (which a store at a computed address keeps), and the
// cells known read into their registers, small. The readable length is
// compared once, with the highest of those cells and `alsoReadable`;
// returns that cell (-1: none).
// Makes sure of `limitSet`, `readableCells` and `cells` on a way in (rule 4).
std::int64_t RegionCompiler::emitHeapChecks(const Block& b, const Label& exit, std::int64_t alsoReadable) {
  x86::Compiler& cc = *cc_;
  if (b.limitSet) {
    cc.cmp(field(offsetof(Context, storeLimit)), 0);
    cc.je(exit);
  }
  std::int64_t top = std::max(alsoReadable, b.readableCells - 1);
  for (const std::int64_t c : b.cells) top = std::max(top, c);
  if (top >= 0) {
    Address last;
    last.constant = true;
    last.offset = top;
    checkBelow(last, offsetof(Context, readable), exit);
  }
  for (const std::int64_t c : b.cells) {
    const x86::Gp r = held_.cell(c);
    cc.mov(r, x86::qword_ptr(cells_, static_cast<std::int32_t>(8 * c)));
    cc.test(r, 1);
    cc.jnz(exit);
  }
  return top;
}

// Makes sure of `cellBounds` on a way in (rule 4).
void RegionCompiler::checkCellBounds(const Block& b, const Label& exit) {
  for (const CellBound& bound : b.cellBounds) {
    Slot s;
    s.reg = held_.cell(bound.cell);
    s.small = true;
    checkCellBound(bound, s, exit);
  }
}

// The cell's Integer plus `lo` at or above the floor, plus `hi` below the
// readable length (compared without sign: below 0 it is past every bound).
void RegionCompiler::checkCellBound(const CellBound& bound, const Slot& value, const Label& exit) {
  x86::Compiler& cc = *cc_;
  x86::Gp v = cc.newInt64();
  if (value.isConst) {
    cc.mov(v, value.tagged >> 1);
  } else {
    cc.mov(v, value.reg);
    cc.sar(v, 1);
  }
  cc.cmp(v, static_cast<std::int32_t>(bound.floor - bound.offsets.lo));
  cc.jl(exit);
  x86::Gp top = cc.newInt64();
  cc.lea(top, x86::ptr(v, static_cast<std::int32_t>(bound.offsets.hi)));
  cc.cmp(top, field(offsetof(Context, readable)));
  cc.jae(exit);
}

}  // namespace quorin::tier
