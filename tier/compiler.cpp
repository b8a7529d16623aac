// The region compiler: each block's instructions in turn, then the whole
// region through asmjit into code memory.
#include "tier/region_compiler.hpp"

#include <algorithm>
#if defined(QUORIN_TIER_DUMP)
#include <cstdio>
#include <cstdlib>
#endif

namespace quorin::tier {

std::uint32_t RegionCompiler::emitInstr(std::uint32_t p, bool& ended) {
  x86::Compiler& cc = *cc_;
  ended = false;
  const Opcode op = opAt(code_, p);
  switch (op) {
    case Opcode::Push: {
      std::int64_t added = 0;
      if (fusedAddress(p, added)) {
        emitRetrieve(p, vs_, added);
        return p + 3;
      }
      if (const std::uint32_t after = fusedDoubledAddress(p, added)) {
        if (emitDoubledRetrieve(p, added)) return after;
      }
      if (fusedKeptAddress(p, added) && emitKeptRetrieve(p, added)) return p + 4;
      if (const std::uint32_t store = fusedStoreAddress(p, added)) {
        emitFusedStore(p, store, added);
        return store + 1;
      }
      if (fusedMaskIf(p)) {
        ended = emitMaskIf(p);
        return p + 3;
      }
      Slot s;
      s.isConst = true;
      s.tagged = static_cast<std::int64_t>(code_[p].pushValue().bits);
      s.small = true;
      push(s);
      return p + 1;
    }
    case Opcode::Dup: {
      const VStack before = vs_;
      Slot s = pop();
      // A shared boxed value needs a reference more: the run loop's.
      if (!s.isConst) ensureSmall(s, stubWith(before, p));
      push(s);
      push(s);
      return p + 1;
    }
    case Opcode::Swap: {
      Slot b = pop();
      Slot a = pop();
      push(b);
      push(a);
      return p + 1;
    }
    case Opcode::Discard: {
      const VStack before = vs_;
      Slot s = pop();
      // A boxed value dropped loses a reference: the run loop's.
      if (!s.isConst) ensureSmall(s, stubWith(before, p));
      return p + 1;
    }
    case Opcode::Plus:
    case Opcode::Minus: {
      if (op == Opcode::Minus && fusedCompare(p)) {
        ended = emitCompareIf(p, opAt(code_, p + 1) == Opcode::IfZero);
        return p + 2;
      }
      std::int64_t added = 0;
      if (const std::uint32_t after = fusedSumAddress(p, added)) {
        if (emitSumRetrieve(p, op, added)) return after;
      }
      emitArith(op, p);
      return p + 1;
    }
    case Opcode::Times:
    case Opcode::Divide:
    case Opcode::Modulo:
      emitArith(op, p);
      return p + 1;
    case Opcode::Store:
      emitStore(p);
      return p + 1;
    case Opcode::Retrieve:
      emitRetrieve(p, vs_, 0);
      return p + 1;
    case Opcode::ReadChar:
      emitReadChar(p);
      return p + 1;
    case Opcode::OutputChar:
      emitOutputChar(p);
      return p + 1;
    case Opcode::Label:
      return p + 1;
    case Opcode::Jump: {
      std::uint32_t target = 0;
      if (targetOf(code_, p, target)) {
        goTo(target, nextPlaced_);
      } else {
        cc.jmp(stubHere(p));
      }
      ended = true;
      return p + 1;
    }
    case Opcode::IfZero:
    case Opcode::IfNegative:
      // The block ends here and runs on into the next position when the
      // test fails.
      ended = emitIf(p, op == Opcode::IfZero);
      return p + 1;
    case Opcode::Call:
      emitCall(p);
      ended = true;
      return p + 1;
    case Opcode::Return:
      emitReturn(p);
      ended = true;
      return p + 1;
    default:
      break;
  }
  // Not reached: the region holds compilable positions only.
  cc.jmp(stubHere(p));
  ended = true;
  return p + 1;
}

// Positions `lo` to `hi` (from the frame's base) must exist and fit.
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
void RegionCompiler::loadWindow(const Block& b, const Label& exit) {
  x86::Compiler& cc = *cc_;
  const std::int32_t width = widthAt(b.frame, b.depth);
  for (std::int32_t k = 0; k < width; ++k) {
    const x86::Gp r = windowReg(b.frame, b.depth - width + k);
    cc.mov(r, stackAt(b.depth - width + k));
    if (b.small[static_cast<std::size_t>(k)]) {
      cc.test(r, 1);
      cc.jnz(exit);
    }
  }
}

// The ranges that a block's frame takes its window's entries to lie in,
// made sure of from the window just loaded (each tested small first).
void RegionCompiler::checkRanges(const Block& b, const Label& exit) {
  x86::Compiler& cc = *cc_;
  const std::int32_t width = widthAt(b.frame, b.depth);
  for (std::int32_t k = 0; k < width && k < static_cast<std::int32_t>(b.ranges.size()); ++k) {
    const auto [lo, hi] = b.ranges[static_cast<std::size_t>(k)];
    if (lo == Value::kSmallMin && hi == Value::kSmallMax) continue;
    const x86::Gp r = windowReg(b.frame, b.depth - width + k);
    if (!b.small[static_cast<std::size_t>(k)]) {
      cc.test(r, 1);
      cc.jnz(exit);
    }
    checkRange(r, lo, hi, exit);
  }
}

// A small Integer's register within [lo, hi] (an end at the small range's
// edge is not compared), or on to `exit`.
void RegionCompiler::checkRange(const x86::Gp& r, std::int64_t lo, std::int64_t hi, const Label& exit) {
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
  if (lo > Value::kSmallMin) compare(lo, x86::Inst::kIdJl);
  if (hi < Value::kSmallMax) compare(hi, x86::Inst::kIdJg);
}

// What a block's frame takes as known of the heap at its start, made sure
// of on a way in from outside the frame (everything is in memory there):
// the store limit not 0, the constant cells found readable below the
// readable length (which a store at a computed address keeps), and the
// cells known read into their registers, small. The readable length is
// compared once, with the highest of those cells and `alsoReadable`;
// returns that cell (-1: none).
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
    const x86::Gp r = cellReg(c);
    cc.mov(r, x86::qword_ptr(cells_, static_cast<std::int32_t>(8 * c)));
    cc.test(r, 1);
    cc.jnz(exit);
  }
  return top;
}

// The way into a head from outside its frame, with everything in memory
// and sp at the real top: the head's checks and its window's entries
// existing, then the window loaded. A head that its frame goes back to
// is entered as its frame enters it: the prologue then also makes sure of
// what every way in from its frame knows (the window entries known small
// are, the cells known are read into their registers), and exits at the
// head, where nothing has been done yet, when one is not so.
void RegionCompiler::emitPrologue(Block& b) {
  x86::Compiler& cc = *cc_;
  if (firstLabel(b) != b.prologue) cc.bind(b.prologue);
  const Known k = prologueKnown(b);
  const Label exit = canonicalExit(b.start);
  emitStackCheck(b.roomFirst ? 0 : k.lo, b.roomFirst ? k.hi : 0, exit);
  cc.bind(b.pastFirst);
  emitStackCheck(b.roomFirst ? k.lo : 0, b.roomFirst ? 0 : k.hi, exit);
  cc.bind(b.pastBoth);
  loadWindow(b, exit);
  if (!loopHead(b)) return;
  checkRanges(b, exit);
  const auto carry = headCarries_.find(b.start);
  if (carry == headCarries_.end()) {
    emitHeapChecks(b, exit);
    return;
  }
  // The constant cells that the carry takes below the readable length are
  // compared with it together with the head's own.
  std::int64_t readable = -1;
  const auto constant = carry->second.facts.readable.find(0);
  if (constant != carry->second.facts.readable.end()) readable = constant->second.second;
  for (const auto& [c, v] : carry->second.cells) readable = std::max(readable, c);
  verifyCarry(b, carry->second, exit, emitHeapChecks(b, exit, readable));
}

// What an If left a loop head, made sure of from memory and the window
// just loaded: the entries taken as small are, the store limit is not 0,
// the ranges hold, the cells lie below the readable length, and the
// registers of known cells and indexes are read and computed again.
void RegionCompiler::verifyCarry(const Block& b, const Carry& carry, const Label& exit, std::int64_t readableTop) {
  x86::Compiler& cc = *cc_;
  // A register the carry names twice (or one the prologue has set already:
  // the window's, the cells' own) holds the same value in each: read once,
  // then compared.
  std::unordered_set<std::uint32_t> defined;
  for (const Slot& w : carry.window) defined.insert(w.reg.id());
  for (const std::int64_t c : b.cells) defined.insert(cellReg(c).id());
  auto define = [&](const x86::Gp& r, const x86::Mem& from) {
    if (defined.insert(r.id()).second) {
      cc.mov(r, from);
      cc.test(r, 1);
      cc.jnz(exit);
    } else {
      cc.cmp(r, from);
      cc.jne(exit);
    }
  };
  for (const Slot& w : carry.window) {
    if (!w.small) continue;
    cc.test(w.reg, 1);
    cc.jnz(exit);
  }
  if (carry.facts.storeLimitSet && !b.limitSet) {
    cc.cmp(field(offsetof(Context, storeLimit)), 0);
    cc.je(exit);
  }
  // A window register by id (the carry names no other).
  auto reg = [&](std::uint32_t id) {
    for (const Slot& w : carry.window) {
      if (w.reg.id() == id) return w.reg;
    }
    return x86::Gp();
  };
  for (const auto& [id, range] : carry.facts.ranges) {
    const x86::Gp r = reg(id);
    cc.test(r, 1);
    cc.jnz(exit);
    checkRange(r, range.first, range.second, exit);
  }
  // The Integer of each base, tested small first.
  std::unordered_map<std::uint32_t, x86::Gp> integers;
  auto integerOf = [&](std::uint32_t id) {
    const auto it = integers.find(id);
    if (it != integers.end()) return it->second;
    const x86::Gp r = reg(id);
    cc.test(r, 1);
    cc.jnz(exit);
    x86::Gp i = cc.newInt64();
    cc.mov(i, r);
    cc.sar(i, 1);
    integers.emplace(id, i);
    return i;
  };
  // The cell at a base's Integer plus `offset` lies below the readable
  // length (and not below 0).
  auto checkReadable = [&](std::uint32_t id, std::int64_t offset) {
    x86::Gp at = cc.newInt64();
    cc.lea(at, x86::ptr(integerOf(id), static_cast<std::int32_t>(offset)));
    cc.cmp(at, field(offsetof(Context, readable)));
    cc.jae(exit);
  };
  for (const auto& [id, r] : carry.facts.readable) {
    if (id == 0) {
      if (r.second > readableTop) {
        cc.cmp(field(offsetof(Context, readable)), static_cast<std::int32_t>(r.second));
        cc.jbe(exit);
      }
      continue;
    }
    checkReadable(id, r.first);
    checkReadable(id, r.second);
  }
  for (const auto& [cell, x] : carry.facts.indexes) {
    const x86::Mem index = x86::ptr(integerOf(cell.first), static_cast<std::int32_t>(cell.second));
    if (defined.insert(x.id()).second) {
      cc.lea(x, index);
    } else {
      x86::Gp i = cc.newInt64();
      cc.lea(i, index);
      cc.cmp(x, i);
      cc.jne(exit);
    }
  }
  for (const auto& [cell, v] : carry.facts.values) {
    checkReadable(cell.first, cell.second);
    const x86::Mem at = x86::qword_ptr(cells_, integerOf(cell.first), 3, static_cast<std::int32_t>(8 * cell.second));
    if (v.isConst) {
      cc.cmp(at, static_cast<std::int32_t>(v.tagged));
      cc.jne(exit);
      continue;
    }
    define(v.reg, at);
  }
  for (const auto& [c, v] : carry.cells) {
    if (c > readableTop) {
      cc.cmp(field(offsetof(Context, readable)), static_cast<std::int32_t>(c));
      cc.jbe(exit);
    }
    define(v.reg, x86::qword_ptr(cells_, static_cast<std::int32_t>(8 * c)));
  }
}

// The way into a block from a frame other than its own, with everything
// in memory and sp at the block's base in its frame (the real top minus
// its depth): what its frame's code takes as known at its start is
// established here (the bounds its checks leave, its window loaded, the
// entries and cells taken as small tested, the store limit not 0, the
// constant cells taken as readable so, the cells held in registers
// loaded), or the run goes back to the run loop at its start, where the
// state is all in memory.
void RegionCompiler::emitSideEntry(Block& b) {
  x86::Compiler& cc = *cc_;
  VStack state;
  state.top = b.depth;
  const Label exit = stubWith(state, b.start);
  // The real top, at the block's depth, lies within the stack's bounds.
  cc.bind(b.sideEntry);
  if (b.known.lo < b.depth) {
    x86::Gp t = cc.newIntPtr();
    cc.lea(t, stackAt(b.known.lo));
    cc.cmp(t, field(offsetof(Context, stackBase)));
    cc.jb(exit);
  }
  cc.bind(b.sidePastLow);
  if (b.known.hi > b.depth) {
    x86::Gp t = cc.newIntPtr();
    cc.lea(t, stackAt(b.known.hi));
    cc.cmp(t, field(offsetof(Context, stackEnd)));
    cc.ja(exit);
  }
  cc.bind(b.sidePastHigh);
  loadWindow(b, exit);
  checkRanges(b, exit);
  emitHeapChecks(b, exit);
  // The cells just read into their registers meet the bounds the block's
  // loops take.
  checkCellBounds(b, exit);
  cc.jmp(b.checked);
}

// The side entry's work, done from the current state: its window's
// entries, the cells its frame holds and what it takes of the heap come
// from registers where the current block has them and know what they
// hold (only what it does not know is checked), from memory where not.
// Everything is written back first and sp placed at the target's base, so
// that a check that fails exits as the side entry's would, at the target's
// start.
void RegionCompiler::enterFrom(std::uint32_t target) {
  x86::Compiler& cc = *cc_;
  const Block& t = blocks_.at(target);
  const std::int32_t top = vs_.realTop();
  const std::int32_t shift = top - t.depth;  // the target's base, from sp
  const std::int32_t width = widthAt(t.frame, t.depth);
  const auto held = static_cast<std::int32_t>(vs_.window.size());
  const std::int32_t base = vs_.top - vs_.consumed;
  // What the current block holds of the target's window (bottom first) and
  // of the target's cells, with their ranges; none: in memory.
  std::vector<std::optional<Slot>> window(static_cast<std::size_t>(width));
  for (std::int32_t k = 0; k < width; ++k) {
    const std::int32_t q = shift + t.depth - width + k;
    Slot s;
    if (q >= base) {
      s = vs_.entries[static_cast<std::size_t>(q - base)];
    } else if (q >= vs_.top - held && q < vs_.top - vs_.consumed) {
      s = vs_.window[static_cast<std::size_t>(q - (vs_.top - held))];
    } else {
      continue;
    }
    const auto [lo, hi] = s.small ? rangeOf(s) : std::make_pair(Value::kSmallMin, Value::kSmallMax);
    s.lo = lo;
    s.hi = hi;
    window[static_cast<std::size_t>(k)] = s;
  }
  std::vector<std::optional<Slot>> cells;
  for (const std::int64_t c : t.cells) {
    const auto known = knownCells_.find(c);
    cells.push_back(known == knownCells_.end() ? std::optional<Slot>{} : std::optional<Slot>{known->second});
  }
  const bool limitSet = facts_.storeLimitSet;
  const std::int64_t readable = readableTop();
  const Known known = current_->known;
  writeBack(true, t.depth);
  VStack state;
  state.top = t.depth;
  const Label exit = stubWith(state, target);
  // The stack's bounds that the current block's do not cover.
  if (t.known.lo + shift < known.lo && t.known.lo < t.depth) {
    x86::Gp r = cc.newIntPtr();
    cc.lea(r, stackAt(t.known.lo));
    cc.cmp(r, field(offsetof(Context, stackBase)));
    cc.jb(exit);
  }
  if (t.known.hi + shift > known.hi && t.known.hi > t.depth) {
    x86::Gp r = cc.newIntPtr();
    cc.lea(r, stackAt(t.known.hi));
    cc.cmp(r, field(offsetof(Context, stackEnd)));
    cc.ja(exit);
  }
  // A source register that is also a target (a cell's own register holding
  // another's value) is copied away first.
  std::unordered_set<std::uint32_t> targets;
  for (std::int32_t k = 0; k < width; ++k) targets.insert(windowReg(t.frame, t.depth - width + k).id());
  for (const std::int64_t c : t.cells) targets.insert(cellReg(c).id());
  auto away = [&](std::optional<Slot>& s, const x86::Gp& to) {
    if (!s || s->isConst || s->reg.id() == to.id() || targets.count(s->reg.id()) == 0) return;
    x86::Gp copy = cc.newInt64();
    cc.mov(copy, s->reg);
    s->reg = copy;
  };
  for (std::int32_t k = 0; k < width; ++k) away(window[static_cast<std::size_t>(k)], windowReg(t.frame, t.depth - width + k));
  for (std::size_t i = 0; i < cells.size(); ++i) away(cells[i], cellReg(t.cells[i]));
  auto place = [&](const x86::Gp& to, const Slot& s) {
    if (s.isConst) {
      cc.mov(to, s.tagged);
    } else if (s.reg.id() != to.id()) {
      cc.mov(to, s.reg);
    }
  };
  for (std::int32_t k = 0; k < width; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const x86::Gp r = windowReg(t.frame, t.depth - width + k);
    const auto [lo, hi] = i < t.ranges.size() ? t.ranges[i] : std::make_pair(Value::kSmallMin, Value::kSmallMax);
    const bool ranged = lo != Value::kSmallMin || hi != Value::kSmallMax;
    bool small = false;
    if (window[i]) {
      place(r, *window[i]);
      small = window[i]->small;
    } else {
      cc.mov(r, stackAt(t.depth - width + k));
    }
    if ((t.small[i] || ranged) && !small) {
      cc.test(r, 1);
      cc.jnz(exit);
    }
    if (ranged && !(small && window[i]->lo >= lo && window[i]->hi <= hi)) checkRange(r, lo, hi, exit);
  }
  if (t.limitSet && !limitSet) {
    cc.cmp(field(offsetof(Context, storeLimit)), 0);
    cc.je(exit);
  }
  std::int64_t need = t.readableCells - 1;
  for (const std::int64_t c : t.cells) need = std::max(need, c);
  if (need > readable) {
    Address last;
    last.constant = true;
    last.offset = need;
    checkBelow(last, offsetof(Context, readable), exit);
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const x86::Gp r = cellReg(t.cells[i]);
    if (cells[i]) {
      place(r, *cells[i]);
      continue;
    }
    cc.mov(r, x86::qword_ptr(cells_, static_cast<std::int32_t>(8 * t.cells[i])));
    cc.test(r, 1);
    cc.jnz(exit);
  }
  checkCellBounds(t, exit);
  cc.jmp(t.checked);
}

void RegionCompiler::emitBlock(std::uint32_t start, std::uint32_t nextPlaced) {
  x86::Compiler& cc = *cc_;
  Block& b = blocks_.at(start);
  current_ = &b;
  // A head's prologue runs on into it, unless its frame goes back to it:
  // then the prologue comes after every block (see run), out of the way of
  // the frame's blocks.
  if (b.head && !loopHead(b)) {
    emitPrologue(b);
    if (b.checks) cc.jmp(b.checked);
  }
  if (firstLabel(b) != b.label) cc.bind(b.label);
  // The checks are made where a way in does not know their outcome.
  if (b.checks) emitStackCheck(b.depth - b.below, b.depth + b.above, startExit(b));
  cc.bind(b.checked);
  // A head that only its prologue enters starts with its window as
  // memory holds it.
  std::vector<Slot> window = windowSlots(b);
  if (b.head && !loopHead(b)) {
    for (std::size_t k = 0; k < window.size(); ++k) {
      window[k].home = b.depth - static_cast<std::int32_t>(window.size() - k);
    }
  }
  emitBody(b, window, nextPlaced);
}

// A block's instructions, from its checks on, entered with `window`.
void RegionCompiler::emitBody(Block& b, std::vector<Slot> window, std::uint32_t nextPlaced) {
  x86::Compiler& cc = *cc_;
  nextPlaced_ = nextPlaced;
  const std::uint32_t start = b.start;
  const std::uint32_t end = b.end;
  // The step budget is taken on every pass, also by jumps past the checks.
  if (countSteps_) {
    x86::Gp steps = cc.newInt64();
    cc.mov(steps, field(offsetof(Context, steps)));
    cc.cmp(steps, static_cast<std::int32_t>(end - start));
    cc.jbe(startExit(b));
    cc.sub(steps, static_cast<std::int32_t>(end - start));
    cc.mov(field(offsetof(Context, steps)), steps);
  }
  knownCells_.clear();
  facts_.clear();
  facts_.storeLimitSet = b.limitSet;
  for (const std::int64_t c : b.cells) {
    Slot s;
    s.reg = cellReg(c);
    s.small = true;
    knownCells_[c] = s;
  }
  if (b.readableCells > 0) facts_.readable[0] = {0, b.readableCells - 1};
  vs_ = VStack{};
  vs_.top = b.depth;
  vs_.window = std::move(window);
  const auto carry = carries_.find(start);
  if (carry != carries_.end()) {
    vs_.window = carry->second.window;
    knownCells_ = carry->second.cells;
    const bool limitSet = facts_.storeLimitSet;
    facts_ = carry->second.facts;
    facts_.storeLimitSet = facts_.storeLimitSet || limitSet;
    // The constant cells that every way in finds readable stay so.
    if (b.readableCells > 0) {
      const auto [r, fresh] = facts_.readable.try_emplace(0, 0, b.readableCells - 1);
      if (!fresh) r->second = {0, std::max(r->second.second, b.readableCells - 1)};
    }
    if (carry->second.head) headCarries_.emplace(start, carry->second);
    carries_.erase(carry);
  }
  // The ranges that every way in leaves its window's entries (a side entry
  // has made sure of them).
  for (std::size_t k = 0; k < vs_.window.size() && k < b.ranges.size(); ++k) {
    Slot& s = vs_.window[k];
    const auto [lo, hi] = b.ranges[k];
    if (s.isConst || (lo == Value::kSmallMin && hi == Value::kSmallMax)) continue;
    s.lo = std::max(s.lo, lo);
    s.hi = std::min(s.hi, hi);
    const auto [it, fresh] = facts_.ranges.try_emplace(s.reg.id(), lo, hi);
    if (!fresh) it->second = {std::max(it->second.first, lo), std::min(it->second.second, hi)};
  }
  applyCellBounds(b);
  std::uint32_t p = start;
  bool ended = false;
  while (p < end && !ended) p = emitInstr(p, ended);
  if (ended) return;
  // The block runs on into the next position.
  goTo(p, nextPlaced);
}

// Blocks are emitted in the order of their positions, except that a block
// that only an If further up branches to (or a head of the If's frame that
// the frame goes back to), and that does not run on into the next position,
// is emitted right after the If's block, which leaves it what it knows;
// unless layoutOrder moves it, it is placed there too, and the If's test is
// turned around to run on into it (in a loop whose back edge it holds, a
// pass then takes one branch only).
std::vector<std::uint32_t> RegionCompiler::emissionOrder() const {
  std::vector<std::uint32_t> order;
  std::unordered_set<std::uint32_t> placed;
  for (const auto& entry : blocks_) {
    std::uint32_t start = entry.first;
    while (placed.insert(start).second) {
      order.push_back(start);
      const Block& b = blocks_.at(start);
      const std::uint32_t last = b.end - 1;
      const Opcode op = opAt(code_, last);
      std::uint32_t target = 0;
      if ((op != Opcode::IfZero && op != Opcode::IfNegative) || !targetOf(code_, last, target)) break;
      const auto t = blocks_.find(target);
      if (t == blocks_.end() || target <= start || !internalEdge(b, t->second)) break;
      const auto ways = ways_.find(target);
      const bool single = !t->second.head && ways != ways_.end() && ways->second == 1;
      if (!single && !loopHead(t->second)) break;
      const Opcode tail = opAt(code_, t->second.end - 1);
      if (tail != Opcode::Jump && tail != Opcode::Return && tail != Opcode::Call) break;
      start = target;
    }
  }
  return order;
}

// Where the blocks are placed in the code, from the order they are
// emitted in (which decides what an If leaves the block it runs on or
// branches to, and stays as it is). Two moves, so that a loop's common way
// runs on rather than branches:
//  - a block that the emission order puts right after an If that branches
//    to it, and that ends in a Return or a Call, goes to the end: a
//    search's base case or its way down is taken less often than the loop
//    it leaves, whose way on then runs on from the test;
//    The blocks that transfers jump over go there too;
//  - a block that ends in an If and runs on into the block placed after it
//    (a loop's test), which a block placed after it jumps back to (the
//    loop's last block), goes right after that block: a pass then takes
//    one branch, the test's way back to the top.
std::vector<std::uint32_t> RegionCompiler::layoutOrder(const std::vector<std::uint32_t>& emitted) const {
  const std::size_t n = emitted.size();
  // Each block's last instruction, and the block that transfers inside its
  // frame go to instead of it, by its index in the emission order.
  std::vector<const Block*> block(n);
  std::vector<Opcode> last(n);
  std::vector<std::uint32_t> hops(n);
  std::unordered_map<std::uint32_t, std::size_t> indexOf;
  indexOf.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    block[k] = &blocks_.at(emitted[k]);
    last[k] = opAt(code_, block[k]->end - 1);
    hops[k] = hop(emitted[k]);
    indexOf.emplace(emitted[k], k);
  }
  auto endsInIf = [&](std::size_t k) { return last[k] == Opcode::IfZero || last[k] == Opcode::IfNegative; };
  std::vector<std::size_t> order;
  std::vector<std::size_t> cold;
  order.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::uint32_t target = 0;
    const bool branchedTo = k > 0 && endsInIf(k - 1) && targetOf(code_, block[k - 1]->end - 1, target) &&
                            target == emitted[k] && block[k - 1]->end != emitted[k];
    // A block that every transfer inside its frame jumps over is placed
    // out of the way too.
    if ((branchedTo && (last[k] == Opcode::Return || last[k] == Opcode::Call)) || hops[k] != emitted[k]) {
      cold.push_back(k);
    } else {
      order.push_back(k);
    }
  }
  order.insert(order.end(), cold.begin(), cold.end());
  std::vector<std::size_t> place(n);
  for (std::size_t i = 0; i < n; ++i) place[order[i]] = i;
  // The loop tests, each with the first block placed after the block it
  // runs on into that jumps back to it (one that transfers jump over emits
  // no jump).
  constexpr std::size_t kNone = SIZE_MAX;
  std::vector<std::size_t> latch(n, kNone);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = order[i];
    std::uint32_t target = 0;
    if (last[k] != Opcode::Jump || hops[k] != emitted[k] || !targetOf(code_, block[k]->end - 1, target)) continue;
    const auto to = indexOf.find(target);
    if (to == indexOf.end()) continue;
    const auto test = indexOf.find(hops[to->second]);
    if (test == indexOf.end()) continue;
    const std::size_t h = test->second;
    const Block& t = *block[h];
    if (latch[h] != kNone || !endsInIf(h) || i <= place[h] + 1 || !internalEdge(*block[k], t)) continue;
    if (emitted[order[place[h] + 1]] != t.end || !internalEdge(t, *block[indexOf.at(t.end)])) continue;
    latch[h] = k;
  }
  std::vector<std::vector<std::size_t>> after(n);
  for (std::size_t h = 0; h < n; ++h) {
    if (latch[h] != kNone) after[latch[h]].push_back(h);
  }
  std::vector<std::uint32_t> out;
  out.reserve(n);
  std::function<void(std::size_t)> put = [&](std::size_t k) {
    out.push_back(emitted[k]);
    for (const std::size_t h : after[k]) put(h);
  };
  for (const std::size_t k : order) {
    if (latch[k] == kNone) put(k);
  }
  return out;
}

Compiled RegionCompiler::run(CodeMemory& memory) {
  findRegion();
  if (order_.empty()) {
    Compiled none;
    none.incomplete = incomplete_;
    return none;
  }
  findLeaders();

  CodeHolder holder;
  holder.init(Environment::host());
  ErrorFlag errors;
  holder.setErrorHandler(&errors);
  x86::Compiler cc(&holder);
  cc_ = &cc;
  FuncNode* func = cc.addFunc(FuncSignatureT<void, Context*>());
  ctx_ = cc.newIntPtr("ctx");
  func->setArg(0, ctx_);
  sp_ = cc.newIntPtr("sp");
  cells_ = cc.newIntPtr("cells");
  cc.mov(sp_, field(offsetof(Context, sp)));
  cc.mov(cells_, field(offsetof(Context, cells)));
  for (const std::uint32_t p : order_) {
    if (opAt(code_, p) == Opcode::ReadChar) {
      input_ = cc.newIntPtr("input");
      cc.mov(input_, field(offsetof(Context, inputNext)));
      break;
    }
  }
  findFrames();
  // A region with calls keeps the call stack's top in a register, written
  // back at every exit.
  for (const auto& entry : blocks_) {
    const Opcode last = opAt(code_, entry.second.end - 1);
    callsHere_ = callsHere_ || last == Opcode::Call || last == Opcode::Return;
  }
  if (callsHere_) {
    callTop_ = cc.newIntPtr("calls");
    cc.mov(callTop_, field(offsetof(Context, callTop)));
  }
  for (auto& [start, b] : blocks_) {
    b.label = cc.newLabel();
    b.checked = cc.newLabel();
    if (b.head) {
      b.prologue = cc.newLabel();
      b.pastFirst = cc.newLabel();
      b.pastBoth = cc.newLabel();
      b.roomFirst = std::find(returnPoints_.begin(), returnPoints_.end(), start) != returnPoints_.end();
    }
    if (b.side) {
      b.sideEntry = cc.newLabel();
      b.sidePastLow = cc.newLabel();
      b.sidePastHigh = cc.newLabel();
    }
  }
  const std::vector<std::uint32_t> starts = emissionOrder();
  // The run loop enters with everything in memory and sp at the real top.
  const Block& first = blocks_.at(entry_);
  if (first.head) {
    cc.jmp(first.prologue);
  } else {
    if (first.depth != 0) cc.lea(sp_, x86::ptr(sp_, -8 * first.depth));
    cc.jmp(first.sideEntry);
  }
  // Each block's code goes to its place: an empty mark for each, in the
  // layout's order, and each block emitted after its own.
  const std::vector<std::uint32_t> layout = layoutOrder(starts);
  // Each block's code goes after its first label, bound in the layout's
  // order first.
  for (std::size_t k = 0; k < layout.size(); ++k) {
    Block& b = blocks_.at(layout[k]);
    b.place = k;
    cc.bind(firstLabel(b));
    b.mark = cc.cursor();
  }
  // What comes after the blocks (prologues of loop heads, side entries,
  // exits) goes after a label of its own.
  cc.bind(cc.newLabel());
  BaseNode* const rest = cc.cursor();
  for (const std::uint32_t start : starts) {
    cc.setCursor(blocks_.at(start).mark);
    const std::size_t k = blocks_.at(start).place;
    emitBlock(start, k + 1 < layout.size() ? layout[k + 1] : UINT32_MAX);
  }
  cc.setCursor(rest);
  nextPlaced_ = UINT32_MAX;
  for (auto& [start, b] : blocks_) {
    if (!loopHead(b)) continue;
    current_ = &b;
    emitPrologue(b);
    cc.jmp(b.checked);
  }
  for (auto& entry : blocks_) {
    if (entry.second.side) emitSideEntry(entry.second);
  }
  emitFixups();
  emitUndos();
  emitStubs();
  cc.endFunc();
  if (cc.finalize() != kErrorOk || errors.failed) return {};
  if (holder.flatten() != kErrorOk || holder.resolveUnresolvedLinks() != kErrorOk) return {};
  const std::size_t size = holder.codeSize();
  std::uint8_t* piece = memory.reserve(size);
  if (piece == nullptr) return {};
  // Relocated to its place, the code may only shrink. Whatever happens, the
  // place is sealed; code that failed to be written is never entered.
  bool written = holder.relocateToBase(reinterpret_cast<std::uint64_t>(piece)) == kErrorOk;
  const std::size_t placed = holder.codeSize();
  written = written && placed <= size &&
            holder.copyFlattenedData(piece, placed, CopySectionFlags::kPadSectionBuffer) == kErrorOk;
  if (!memory.seal(piece) || !written) return {};
  Compiled out;
  out.entry = reinterpret_cast<Entry>(piece);
  out.bytes = placed;
  out.positions = static_cast<std::uint32_t>(order_.size());
  out.incomplete = incomplete_;
  return out;
}

#if defined(QUORIN_TIER_DUMP)
namespace {
// Code comparison builds only: each compiled region's bytes, one line per
// region, appended to the file that QUORIN_TIER_DUMP_FILE names.
void dumpRegion(std::uint32_t entry, const Compiled& out) {
  const char* path = std::getenv("QUORIN_TIER_DUMP_FILE");
  if (path == nullptr || out.entry == nullptr) return;
  std::FILE* f = std::fopen(path, "a");
  if (f == nullptr) return;
  std::fprintf(f, "%u %u %zu ", entry, out.positions, out.bytes);
  const auto* bytes = reinterpret_cast<const unsigned char*>(out.entry);
  for (std::size_t i = 0; i < out.bytes; ++i) std::fprintf(f, "%02x", bytes[i]);
  std::fputc('\n', f);
  std::fclose(f);
}
}  // namespace
#endif

Compiled compileRegion(const Instr* code, std::uint32_t decoded, std::uint32_t entry, bool countSteps,
                       CodeMemory& memory, std::uint32_t maxPositions) {
  RegionCompiler compiler(code, decoded, entry, countSteps, maxPositions);
  const Compiled out = compiler.run(memory);
#if defined(QUORIN_TIER_DUMP)
  dumpRegion(entry, out);
#endif
  return out;
}

}  // namespace quorin::tier
