// The tier's instruction patterns (tier/patterns.def): where each matches,
// and how it is performed.
#include "tier/region_compiler.hpp"

#include "tier/divide.hpp"

namespace quorin::tier {

bool RegionCompiler::pushedOffset(std::uint32_t p, std::int64_t& added) const {
  const Opcode op = opAt(code_, p + 1);
  if (op != Opcode::Plus && op != Opcode::Minus) return false;
  const std::int64_t k = code_[p].pushValue().smallValue();
  if (!moderate(k)) return false;
  added = op == Opcode::Plus ? k : -k;
  return true;
}

// Push k; Plus (or Minus); Retrieve: one Retrieve at the address plus k.
// Its Integer, added to k in a word, can only leave the small range where
// it is past every bound.
PatternMatch RegionCompiler::matchOffsetLoad(std::uint32_t p) const {
  std::int64_t added = 0;
  if (runsOn(p, 2) && opAt(code_, p + 2) == Opcode::Retrieve && pushedOffset(p, added)) return {p + 3, added};
  return {};
}

bool RegionCompiler::emitOffsetLoad(std::uint32_t p, const PatternMatch& m, bool&) {
  emitRetrieve(p, vs_, m.added);
  return true;
}

// Push 2; Times, then a Retrieve or Push k; Plus (or Minus); Retrieve: one
// Retrieve from a base whose Integer is the operand's tagged word (the
// product is never formed, nor tested for overflow: a product outside the
// small range is an address past every bound, and every exit is at `p`).
PatternMatch RegionCompiler::matchDoubledLoad(std::uint32_t p) const {
  if (code_[p].pushValue().bits != Value::small(2).bits || !runsOn(p, 2)) return {};
  if (opAt(code_, p + 1) != Opcode::Times) return {};
  if (opAt(code_, p + 2) == Opcode::Retrieve) return {p + 3, 0};
  if (opAt(code_, p + 2) == Opcode::Push && compilable(code_, decoded_, p + 2)) return matchOffsetLoad(p + 2);
  return {};
}

bool RegionCompiler::emitDoubledLoad(std::uint32_t p, const PatternMatch& m, bool&) {
  return emitDoubledRetrieve(p, m.added);
}

// Push k; Plus (or Minus); Dup; Retrieve: the load at the address plus k
// first, every exit at `p`, then the sum formed without a test of
// overflow (an address below the readable length is small).
PatternMatch RegionCompiler::matchKeptLoad(std::uint32_t p) const {
  std::int64_t added = 0;
  if (runsOn(p, 3) && opAt(code_, p + 2) == Opcode::Dup && opAt(code_, p + 3) == Opcode::Retrieve &&
      pushedOffset(p, added)) {
    return {p + 4, added};
  }
  return {};
}

bool RegionCompiler::emitKeptLoad(std::uint32_t p, const PatternMatch& m, bool&) {
  return emitKeptRetrieve(p, m.added);
}

// Push k; Plus (or Minus), then up to six instructions that only push (a
// Push, a Swap, a Push and a Retrieve), then a Store whose address is the
// sum: a store at the address plus k, the sum never formed.
PatternMatch RegionCompiler::matchOffsetStore(std::uint32_t p) const {
  std::int64_t offset = 0;
  if (!runsOn(p, 1) || !pushedOffset(p, offset)) return {};
  int depth = 0;  // of the sum, from the top
  for (std::uint32_t q = p + 2; q < p + 9; ++q) {
    if (!inRegion(q) || leader(q)) return {};
    switch (opAt(code_, q)) {
      case Opcode::Push:
        if (inRegion(q + 1) && !leader(q + 1) && opAt(code_, q + 1) == Opcode::Retrieve) ++q;
        ++depth;
        break;
      case Opcode::Swap:
        if (depth < 2) depth = 1 - depth;
        break;
      case Opcode::Store:
        if (depth != 1) return {};
        return {q + 1, offset};
      default:
        return {};
    }
  }
  return {};
}

bool RegionCompiler::emitOffsetStore(std::uint32_t p, const PatternMatch& m, bool&) {
  emitFusedStore(p, m.end - 1, m.added);
  return true;
}

// Push 2^k; Modulo; If Zero: the remainder is zero where the Integer's low
// k bits are, and it is never formed.
PatternMatch RegionCompiler::matchMaskIf(std::uint32_t p) const {
  if (!runsOn(p, 2)) return {};
  if (opAt(code_, p + 1) != Opcode::Modulo || opAt(code_, p + 2) != Opcode::IfZero) return {};
  const std::int64_t m = code_[p].pushValue().smallValue();
  if (m >= 2 && m <= (std::int64_t{1} << 30) && isPowerOfTwo(static_cast<std::uint64_t>(m))) return {p + 3, 0};
  return {};
}

bool RegionCompiler::emitMaskIf(std::uint32_t p, const PatternMatch&, bool& ended) {
  ended = emitMaskIfTest(p);
  return true;
}

// A Minus whose result only an If at the next position tests: the If
// branches on the comparison of the operands, and the difference, which
// the If would drop, is never formed (nor checked for overflow).
PatternMatch RegionCompiler::matchCompareIf(std::uint32_t p) const {
  if (opAt(code_, p) != Opcode::Minus || !runsOn(p, 1)) return {};
  const Opcode next = opAt(code_, p + 1);
  if (next == Opcode::IfZero || next == Opcode::IfNegative) return {p + 2, 0};
  return {};
}

bool RegionCompiler::emitCompareIf(std::uint32_t p, const PatternMatch&, bool& ended) {
  ended = emitCompareIfTest(p, opAt(code_, p + 1) == Opcode::IfZero);
  return true;
}

// Plus (or Minus) of two registers, then a Retrieve or Push k; Plus (or
// Minus); Retrieve: one Retrieve at the sum plus k, the sum tested for
// overflow by the load's own check (every exit at `p`). Not performed
// when an operand is a constant, or the sum cannot leave the small range
// or may leave it by 2^61 or more.
PatternMatch RegionCompiler::matchSumLoad(std::uint32_t p) const {
  if (!runsOn(p, 1)) return {};
  if (opAt(code_, p + 1) == Opcode::Retrieve) return {p + 2, 0};
  if (opAt(code_, p + 1) == Opcode::Push && compilable(code_, decoded_, p + 1)) {
    const PatternMatch m = matchOffsetLoad(p + 1);
    if (m.end != 0 && runsOn(p, 3)) return m;
  }
  return {};
}

bool RegionCompiler::emitSumLoad(std::uint32_t p, const PatternMatch& m, bool&) {
  return emitSumRetrieve(p, opAt(code_, p), m.added);
}

}  // namespace quorin::tier
