// Arithmetic: Plus, Minus, Times, and floor Divide and Modulo, on small
// values, with constants folded in.
#include "tier/region_compiler.hpp"

#include "tier/divide.hpp"
#include "numbers/arith.hpp"

#include <algorithm>
#include <utility>

namespace quorin::tier {

Interval RegionCompiler::rangeOf(const Slot& s) const {
  if (s.isConst) return {s.tagged >> 1, s.tagged >> 1};
  // The slot's own bounds (from the instruction that computed it), and
  // those an If's test gave its register.
  const auto tested = facts_.ranges.find(s.reg.id());
  return tested != facts_.ranges.end() ? meet(s.range, tested->second) : s.range;
}

void RegionCompiler::emitArith(Opcode op, std::uint32_t p) {
  const VStack before = vs_;
  Slot b = pop();
  Slot a = pop();
  const Label exit = exits_.at(before, p);
  if (a.isConst && b.isConst) {
    // Both known at compile time: the result is too, unless it leaves the
    // small range or divides by zero, when the run loop does it.
    std::int64_t out = 0;
    if (!foldConstant(op, a.tagged >> 1, b.tagged >> 1, out)) {
      cc_->jmp(exit);
      push(a);  // unreachable after the jump; keeps the stack shape
      return;
    }
    Slot s;
    s.isConst = true;
    s.tagged = taggedOf(out);
    s.small = true;
    push(s);
    return;
  }
  ensureSmall(a, exit);
  ensureSmall(b, exit);
  // Computed before in the block from the same operands: the result is
  // there, and it was small.
  const bool pure = op == Opcode::Plus || op == Opcode::Minus || op == Opcode::Times;
  auto operand = [](const Slot& s) {
    return s.isConst ? EmittedFacts::Operand{0u, s.tagged} : EmittedFacts::Operand{s.reg.id(), 0};
  };
  EmittedFacts::Computation key{static_cast<int>(op), operand(a), operand(b)};
  if (op != Opcode::Minus && key.right < key.left) std::swap(key.left, key.right);
  if (pure) {
    const auto done = facts_.computed.find(key);
    if (done != facts_.computed.end()) {
      push(done->second);
      return;
    }
  }
  Slot out;
  out.small = true;
  // Operands whose bounds keep every result small need no overflow test.
  const std::optional<Interval> range = smallResultOf(op, rangeOf(a), rangeOf(b));
  const bool bounded = range.has_value();
  if (bounded) out.range = *range;
  if (op == Opcode::Plus || op == Opcode::Minus) {
    if (emitSumInPlace(p, op, a, b, bounded, exit, out)) {
      push(out);
      return;
    }
  }
  out.reg = cc_->newInt64();
  switch (op) {
    case Opcode::Plus:
      if (b.isConst && fitsInt32(b.tagged)) {
        addConstant(out.reg, a.reg, b.tagged, bounded);
        noteDerived(out, a, b.tagged >> 1);
      } else if (a.isConst && fitsInt32(a.tagged)) {
        addConstant(out.reg, b.reg, a.tagged, bounded);
        noteDerived(out, b, a.tagged >> 1);
      } else if (bounded) {
        cc_->lea(out.reg, x86::ptr(regOf(a), regOf(b)));
      } else {
        cc_->mov(out.reg, regOf(a));
        cc_->add(out.reg, regOf(b));
      }
      if (!bounded) cc_->jo(exit);
      break;
    case Opcode::Minus:
      if (b.isConst && fitsInt32(b.tagged) && fitsInt32(-b.tagged)) {
        addConstant(out.reg, a.reg, -b.tagged, bounded);
        noteDerived(out, a, -(b.tagged >> 1));
      } else {
        cc_->mov(out.reg, regOf(a));
        cc_->sub(out.reg, regOf(b));
      }
      if (!bounded) cc_->jo(exit);
      break;
    case Opcode::Times: {
      const bool right = b.isConst;
      const Slot& r = right ? a : b;  // the register operand, when one is constant
      const std::int64_t k = right ? b.tagged >> 1 : a.isConst ? a.tagged >> 1 : 0;
      if ((right || a.isConst) && (k == 0 || k == 1)) {
        // Nothing to compute: 0, or the operand itself.
        if (k == 1) {
          push(r);
        } else {
          Slot zero;
          zero.isConst = true;
          zero.small = true;
          push(zero);
        }
        return;
      }
      if ((right || a.isConst) && (k == 2 || k == -1)) {
        cc_->mov(out.reg, r.reg);
        if (k == 2) {
          cc_->add(out.reg, r.reg);
          // The Integer of the product is the operand's tagged word.
          facts_.indexes[EmittedFacts::Cell{out.reg.id(), 0}] = r.reg;
        } else {
          cc_->neg(out.reg);
        }
      } else if ((right || a.isConst) && bounded && (k == 3 || k == 5 || k == 9)) {
        // r + r * (k - 1), which cannot leave the word.
        cc_->lea(out.reg, x86::ptr(r.reg, r.reg, log2Exact(static_cast<std::uint64_t>(k - 1))));
      } else if ((right || a.isConst) && fitsInt32(k)) {
        // The product of an untagged and a tagged operand is tagged.
        cc_->imul(out.reg, r.reg, static_cast<std::int32_t>(k));
      } else {
        cc_->mov(out.reg, regOf(a));
        cc_->sar(out.reg, 1);
        cc_->imul(out.reg, regOf(b));
      }
      if (!bounded) cc_->jo(exit);
      break;
    }
    case Opcode::Divide:
    case Opcode::Modulo:
      if (b.isConst) {
        emitDivideConst(op, a, b.tagged >> 1, exit);
      } else {
        emitDivideVar(op, a, b, exit);
      }
      return;
    default:
      break;
  }
  if (op == Opcode::Plus || op == Opcode::Minus) deriveReadable(op, out, a, b);
  if (pure) facts_.computed.emplace(key, out);
  push(out);
}

// Whether nothing the block holds or knows reads register `r` but facts of
// its own value (its range, the cells at it, what was computed from it): an
// instruction that takes it may then write its result over it.
bool RegionCompiler::freeAfter(const x86::Gp& r, std::optional<std::int64_t> stored) const {
  const std::uint32_t id = r.id();
  auto slot = [id](const Slot& s) { return !s.isConst && s.reg.id() == id; };
  const auto held = static_cast<std::int32_t>(vs_.window.size());
  for (std::int32_t k = 0; k < held - std::min(vs_.consumed, held); ++k) {
    if (slot(vs_.window[static_cast<std::size_t>(k)])) return false;
  }
  for (const Slot& s : vs_.entries) {
    if (slot(s)) return false;
  }
  for (const auto& [c, s] : knownCells_) {
    if (slot(s) && c != stored) return false;
  }
  for (const auto& [c, s] : facts_.values) {
    if (slot(s)) return false;
  }
  // A register that others are derived from is their address's base; a
  // doubled base stands for it.
  for (const auto& [d, x] : facts_.derived) {
    if (x.root.id() == id) return false;
  }
  for (const auto& [d, x] : facts_.doubled) {
    if (d == id || x.id() == id) return false;
  }
  return true;
}

// Forgets everything the block knows of register `r`'s value, which is
// about to be written.
void RegionCompiler::forgetRegister(const x86::Gp& r) {
  const std::uint32_t id = r.id();
  auto slot = [id](const Slot& s) { return !s.isConst && s.reg.id() == id; };
  std::erase_if(facts_.values, [&](const auto& e) { return e.first.first == id; });
  facts_.readable.erase(id);
  facts_.derived.erase(id);
  std::erase_if(facts_.indexes, [&](const auto& e) { return e.first.first == id || e.second.id() == id; });
  std::erase_if(facts_.computed, [&](const auto& e) {
    return e.first.left.first == id || e.first.right.first == id || slot(e.second);
  });
  std::erase_if(facts_.quotients, [&](const auto& e) { return e.first.first == id || e.second.id() == id; });
  facts_.ranges.erase(id);
}

// Plus or Minus into the register of an operand that nothing reads after
// it: no copy first. Where the overflow is tested, its exit undoes the
// operation (in a word it wraps, and the inverse restores the operand
// exactly) before it writes the state back. Not where an operand's address
// facts would give the result readable cells (see deriveReadable), which
// a new register keeps.
bool RegionCompiler::emitSumInPlace(std::uint32_t p, Opcode op, const Slot& a, const Slot& b, bool bounded,
                                    const Label& exit, Slot& out) {
  x86::Compiler& cc = *cc_;
  const bool minus = op == Opcode::Minus;
  auto imm = [&](const Slot& s) { return s.isConst && fitsInt32(s.tagged) && fitsInt32(-s.tagged); };
  // A Store right after it, at a constant cell below the result, makes the
  // result that cell's value in place of the one it holds: a register that
  // holds only that (a cell added to and stored back) is free.
  std::optional<std::int64_t> stored;
  if (runsOn(p, 1) && opAt(code_, p + 1) == Opcode::Store && !vs_.entries.empty() && vs_.entries.back().isConst) {
    stored = vs_.entries.back().tagged >> 1;
  }
  auto takes = [&](const Slot& s, const Slot& other) {
    if (s.isConst || !freeAfter(s.reg, stored)) return false;
    if (other.isConst) return imm(other);
    return other.reg.id() != s.reg.id() && facts_.readable.count(addressOf(s).base.id()) == 0 &&
           facts_.readable.count(addressOf(other).base.id()) == 0;
  };
  const bool left = takes(a, b);
  if (!left && (minus || !takes(b, a))) return false;
  const Slot& into = left ? a : b;
  const Slot& other = left ? b : a;
  // What the operand was derived from, the result is too.
  const auto prior = facts_.derived.find(into.reg.id());
  const std::optional<EmittedFacts::Derived> root =
      prior != facts_.derived.end() ? std::optional<EmittedFacts::Derived>(prior->second) : std::nullopt;
  forgetRegister(into.reg);
  out.reg = into.reg;
  // An overflow undoes the sum (adds `undo`, or subtracts it) before it exits.
  Slot undo = other;
  bool subtract = false;
  if (other.isConst) {
    const std::int64_t k = minus ? -other.tagged : other.tagged;
    if (bounded) {
      cc.lea(out.reg, x86::ptr(out.reg, static_cast<std::int32_t>(k)));
    } else {
      cc.add(out.reg, static_cast<std::int32_t>(k));
    }
    undo.tagged = -k;
    if (root && moderate(root->offset + (k >> 1))) {
      facts_.derived[out.reg.id()] = EmittedFacts::Derived{root->root, root->offset + (k >> 1)};
    }
  } else if (minus) {
    cc.sub(out.reg, other.reg);
  } else {
    cc.add(out.reg, other.reg);
    subtract = true;
  }
  if (!bounded) cc.jo(exits_.undoing(into.reg, undo, subtract, exit));
  return true;
}

// out = in + tagged (a constant's tagged word): one lea when the sum is
// known to stay small, else an add whose overflow flag the caller tests.
void RegionCompiler::addConstant(const x86::Gp& out, const x86::Gp& in, std::int64_t tagged, bool bounded) {
  if (bounded) {
    cc_->lea(out, x86::ptr(in, static_cast<std::int32_t>(tagged)));
    return;
  }
  cc_->mov(out, in);
  cc_->add(out, static_cast<std::int32_t>(tagged));
}

void RegionCompiler::noteDerived(const Slot& out, const Slot& in, std::int64_t k) {
  std::int64_t offset = k;
  x86::Gp root = in.reg;
  const auto d = facts_.derived.find(in.reg.id());
  if (d != facts_.derived.end() && moderate(d->second.offset + k)) {
    root = d->second.root;
    offset += d->second.offset;
  }
  if (!moderate(offset)) return;
  facts_.derived[out.reg.id()] = EmittedFacts::Derived{root, offset};
}

// floor(x / d) = s ^ floor((x ^ s) / d), where s is 0 or -1 by the sign of
// x (x ^ s = -x - 1 is not negative for a negative x). On the tagged word
// a = 2x, a ^ s is 2 (x ^ s) + (s & 1), whose quotient by 2d is the same,
// and it is below 2^63: one multiply-high gives it. An operand known not
// to be negative needs no sign. A quotient of the same register by the
// same divisor is computed once in a block.
x86::Gp RegionCompiler::quotientOf(const Slot& a, std::int64_t d) {
  x86::Compiler& cc = *cc_;
  const auto key = std::make_pair(a.reg.id(), d);
  const auto it = facts_.quotients.find(key);
  if (it != facts_.quotients.end()) return it->second;
  const Reciprocal rec = reciprocal(2 * static_cast<std::uint64_t>(d));
  const bool signs = rangeOf(a).lo < 0;
  x86::Gp t = a.reg;
  if (signs) {
    t = cc.newInt64();
    cc.mov(t, a.reg);
    cc.sar(t, 63);
    cc.xor_(t, a.reg);
  }
  x86::Gp hi = cc.newInt64();
  x86::Gp lo = cc.newInt64();
  cc.mov(lo, rec.multiplier);
  cc.mul(hi, lo, t);
  if (rec.shift > 0) cc.shr(hi, rec.shift);
  if (signs) {
    // The sign again rather than kept across the multiply, which takes two
    // fixed registers.
    x86::Gp sign = cc.newInt64();
    cc.mov(sign, a.reg);
    cc.sar(sign, 63);
    cc.xor_(hi, sign);
  }
  facts_.quotients.emplace(key, hi);
  return hi;
}

// Floor division and its remainder by a constant d, on a small (known
// tagged) operand. Pushes the result.
void RegionCompiler::emitDivideConst(Opcode op, const Slot& a, std::int64_t d, const Label& exit) {
  x86::Compiler& cc = *cc_;
  const bool divide = op == Opcode::Divide;
  Slot out;
  out.small = true;
  if (d == 0) {
    // The quotient is the division failure: the run loop remembers it.
    cc.jmp(exit);
    push(a);
    return;
  }
  // One quotient for every value the operand may have: the quotient is a
  // constant, and a remainder with a quotient of 0 the operand itself.
  const Interval ra = rangeOf(a);
  const std::int64_t qlo = floorDivide(ra.lo, d);
  const std::int64_t qhi = floorDivide(ra.hi, d);
  if (qlo == qhi && Value::fitsSmall(qlo) && (divide || qlo == 0)) {
    if (!divide) {
      push(a);
      return;
    }
    out.isConst = true;
    out.tagged = taggedOf(qlo);
    push(out);
    return;
  }
  if (d == 1 || d == -1) {
    if (!divide) {
      out.isConst = true;
      out.tagged = 0;
      push(out);
      return;
    }
    if (d == 1) {
      push(a);
      return;
    }
    out.reg = cc.newInt64();
    cc.mov(out.reg, a.reg);
    cc.neg(out.reg);
    if (ra.lo == Value::kSmallMin) {
      cc.jo(exit);  // -(-2^62) is not small
      out.range = Interval{-ra.hi, Value::kSmallMax};
    } else {
      out.range = Interval{-ra.hi, -ra.lo};
    }
    push(out);
    return;
  }
  // The quotient lies between those of the operand's bounds; the remainder
  // between 0 and d (or the operand less one multiple of d, where the
  // quotient is one).
  if (divide) {
    out.range = Interval{std::min(qlo, qhi), std::max(qlo, qhi)};
  } else if (qlo == qhi) {
    out.range = Interval{ra.lo - qlo * d, ra.hi - qlo * d};
  } else {
    out.range = d > 0 ? Interval{0, d - 1} : Interval{d + 1, 0};
  }
  const std::uint64_t magnitude = d < 0 ? 0 - static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
  out.reg = cc.newInt64();
  if (d > 0 && !isPowerOfTwo(magnitude)) {
    const x86::Gp q = quotientOf(a, d);
    if (divide) {
      cc.lea(out.reg, x86::ptr(q, q));
    } else {
      // a - 2dq, the tagged remainder (in a word: the product may wrap, the
      // remainder is below d).
      x86::Gp prod = cc.newInt64();
      if (fitsInt32(2 * d)) {
        cc.imul(prod, q, static_cast<std::int32_t>(2 * d));
      } else {
        cc.mov(prod, 2 * d);
        cc.imul(prod, q);
      }
      cc.mov(out.reg, a.reg);
      cc.sub(out.reg, prod);
    }
    push(out);
    return;
  }
  if (isPowerOfTwo(magnitude) && d > 0) {
    const unsigned s = log2Exact(magnitude);
    if (!divide && a.lowZero >= s) {
      // A multiple of 2^s.
      out.isConst = true;
      out.tagged = 0;
      push(out);
      return;
    }
    if (freeAfter(a.reg)) {
      // Nothing else reads the operand: the shift or mask is made in its
      // register (neither can leave the fast path).
      forgetRegister(a.reg);
      out.reg = a.reg;
    } else {
      cc.mov(out.reg, a.reg);
    }
    if (divide) {
      // floor(x / 2^s) is the arithmetic shift; tagged, the bit shifted
      // into the tag position is cleared, unless it is known to be 0 (a
      // multiple of 2^s).
      cc.sar(out.reg, s);
      if (a.lowZero >= s) {
        out.lowZero = a.lowZero - s;
      } else {
        cc.and_(out.reg, -2);
      }
    } else {
      // The remainder by a positive power of two is the low bits.
      const std::int64_t mask = taggedOf(d - 1);
      if (fitsInt32(mask)) {
        cc.and_(out.reg, static_cast<std::int32_t>(mask));
      } else {
        x86::Gp m = cc.newInt64();
        cc.mov(m, mask);
        cc.and_(out.reg, m);
      }
    }
    push(out);
    return;
  }
  // n = x, or -x for a negative divisor (floor(x / d) = floor(-x / -d)),
  // fits a word since x is small.
  x86::Gp x = cc.newInt64();
  cc.mov(x, a.reg);
  cc.sar(x, 1);
  x86::Gp n = cc.newInt64();
  cc.mov(n, x);
  if (d < 0) cc.neg(n);
  x86::Gp q = cc.newInt64();
  if (isPowerOfTwo(magnitude)) {
    cc.mov(q, n);
    cc.sar(q, log2Exact(magnitude));
  } else {
    // floor(n / m) = sign ^ floor((n ^ sign) / m), where sign is 0 or -1:
    // for a negative n, n ^ sign = -n - 1 is not negative.
    const Reciprocal rec = reciprocal(magnitude);
    x86::Gp sign = cc.newInt64();
    cc.mov(sign, n);
    cc.sar(sign, 63);
    x86::Gp t = cc.newInt64();
    cc.mov(t, n);
    cc.xor_(t, sign);
    x86::Gp hi = cc.newInt64();
    x86::Gp lo = cc.newInt64();
    cc.mov(lo, rec.multiplier);
    cc.mul(hi, lo, t);
    if (rec.shift > 0) cc.shr(hi, rec.shift);
    cc.mov(q, hi);
    cc.xor_(q, sign);
  }
  if (divide) {
    cc.lea(out.reg, x86::ptr(q, q));
  } else {
    // x - q * d, tagged.
    x86::Gp prod = cc.newInt64();
    if (fitsInt32(d)) {
      cc.imul(prod, q, static_cast<std::int32_t>(d));
    } else {
      cc.mov(prod, d);
      cc.imul(prod, q);
    }
    cc.mov(out.reg, x);
    cc.sub(out.reg, prod);
    cc.add(out.reg, out.reg);
  }
  push(out);
}

// Floor division and its remainder by a register: the hardware division,
// then the quotient rounded down where the truncated remainder has the
// other sign from the divisor.
void RegionCompiler::emitDivideVar(Opcode op, Slot& a, Slot& b, const Label& exit) {
  x86::Compiler& cc = *cc_;
  x86::Gp divisorTagged = regOf(b);
  // Division by zero is the run loop's (a remembered failure), and so is
  // -1, whose one overflowing case (-2^62) is not worth a test here;
  // neither is tested for a divisor whose bounds leave it out.
  const Interval ra = rangeOf(a);
  const Interval rb = rangeOf(b);
  if (rb.lo <= 0 && rb.hi >= 0) {
    cc.test(divisorTagged, divisorTagged);
    cc.jz(exit);
  }
  if (rb.lo <= -1 && rb.hi >= -1) {
    cc.cmp(divisorTagged, -2);
    cc.je(exit);
  }
  x86::Gp y = cc.newInt64();
  cc.mov(y, divisorTagged);
  cc.sar(y, 1);
  x86::Gp quotient = cc.newInt64();
  x86::Gp remainder = cc.newInt64();
  cc.mov(quotient, regOf(a));
  cc.sar(quotient, 1);
  cc.cqo(remainder, quotient);
  cc.idiv(remainder, quotient, y);
  const Label done = cc.newLabel();
  cc.test(remainder, remainder);
  cc.jz(done);
  x86::Gp signs = cc.newInt64();
  cc.mov(signs, remainder);
  cc.xor_(signs, y);
  cc.jns(done);
  cc.dec(quotient);
  cc.add(remainder, y);
  cc.bind(done);
  Slot out;
  out.small = true;
  out.reg = cc.newInt64();
  // Bounds for a divisor of one sign: the quotient is monotonic in each
  // operand, the remainder lies between 0 and the divisor.
  if (rb.lo > 0 || rb.hi < 0) {
    if (op == Opcode::Divide) {
      const std::int64_t corners[] = {floorDivide(ra.lo, rb.lo), floorDivide(ra.lo, rb.hi), floorDivide(ra.hi, rb.lo),
                                      floorDivide(ra.hi, rb.hi)};
      const auto [lo, hi] = std::minmax({corners[0], corners[1], corners[2], corners[3]});
      out.range = Interval{std::max(lo, Value::kSmallMin), std::min(hi, Value::kSmallMax)};
    } else {
      out.range = rb.lo > 0 ? Interval{0, rb.hi - 1} : Interval{rb.lo + 1, 0};
    }
  }
  const x86::Gp& result = op == Opcode::Divide ? quotient : remainder;
  cc.lea(out.reg, x86::ptr(result, result));
  push(out);
}

// Push 2^k; Modulo; If Zero (the MaskIf pattern): a test of the low bits.
bool RegionCompiler::emitMaskIfTest(std::uint32_t p) {
  x86::Compiler& cc = *cc_;
  const VStack before = vs_;
  Slot a = pop();
  const std::int64_t m = code_[p].pushValue().smallValue();
  std::uint32_t target = 0;
  const bool resolved = targetOf(code_, p + 2, target);
  if (a.isConst) {
    return constantBranch(((a.tagged >> 1) & (m - 1)) == 0, p, resolved, target, {a});
  }
  const Label exit = exits_.at(before, p);
  ensureSmall(a, exit);
  // The cells known to hold the value tested (the shaping may move them
  // into registers of their own).
  std::vector<std::int64_t> same;
  for (const auto& [c, s] : knownCells_) {
    if (!s.isConst && s.reg.id() == a.reg.id()) same.push_back(c);
  }
  prepareBranches(p + 3, resolved, target, {&a}, [&] { return exit; });
  leaveCarry(p + 2, p + 3);
  if (resolved) leaveCarry(p + 2, target);
  // Where the branch is taken, the Integer is a multiple of m: what the
  // target takes over of it (in its register, or in those cells) says so.
  const auto carry = resolved && target != p + 3 ? carries_.find(target) : carries_.end();
  if (carry != carries_.end() && !carry->second.head) {
    const unsigned k = log2Exact(static_cast<std::uint64_t>(m));
    auto multiple = [&](Slot& s) {
      if (!s.isConst && s.lowZero < k) s.lowZero = k;
    };
    for (Slot& s : carry->second.window) {
      if (!s.isConst && s.reg.id() == a.reg.id()) multiple(s);
    }
    for (auto& [c, s] : carry->second.cells) {
      if ((!s.isConst && s.reg.id() == a.reg.id()) || std::find(same.begin(), same.end(), c) != same.end()) {
        multiple(s);
      }
    }
  }
  // An unresolved target: the run loop performs the three.
  VStack state = vs_;
  state.entries.push_back(a);
  const Label taken = resolved ? branchLabel(target) : exits_.at(state, p);
  cc.test(a.reg, static_cast<std::int32_t>(taggedOf(m - 1)));
  return branchOrInvert(x86::Inst::kIdJz, x86::Inst::kIdJnz, taken, resolved && backTo(target), p + 3);
}

}  // namespace quorin::tier
