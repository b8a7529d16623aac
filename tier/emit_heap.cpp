// Heap access: Store, Retrieve and ReadChar straight into the flat array,
// sparing the checks and loads that what the block knows already implies.
#include "tier/region_compiler.hpp"

#include <algorithm>

namespace quorin::tier {

namespace {

// Constant cells below this are addressed by displacement.
constexpr std::int64_t kDisplacedCells = std::int64_t{1} << 28;

}  // namespace

Address RegionCompiler::addressOf(const Slot& a) const {
  Address out;
  if (a.isConst) {
    out.constant = true;
    out.offset = a.tagged >> 1;
    return out;
  }
  const auto d = facts_.derived.find(a.reg.id());
  if (d != facts_.derived.end()) {
    out.base = d->second.root;
    out.offset = d->second.offset;
  } else {
    out.base = a.reg;
  }
  return out;
}

bool RegionCompiler::knownReadable(const Address& a) const {
  // A constant cell whose value is known has been read or stored.
  if (a.constant && knownCells_.count(a.offset) != 0) return true;
  const auto r = facts_.readable.find(a.cell().first);
  return r != facts_.readable.end() && a.offset >= r->second.lo && a.offset <= r->second.hi;
}

std::int64_t RegionCompiler::readableTop() const {
  // The readable length covers every cell below one it covers.
  std::int64_t top = -1;
  const auto r = facts_.readable.find(0);
  if (r != facts_.readable.end()) top = r->second.hi;
  for (const auto& entry : knownCells_) top = std::max(top, entry.first);
  return top;
}

// Two offsets known to be cells below the readable length make every
// offset between them one too.
void RegionCompiler::noteReadable(const Address& a) {
  const auto [r, fresh] = facts_.readable.try_emplace(a.cell().first, Interval{a.offset, a.offset});
  if (!fresh) {
    r->second = hull(r->second, Interval{a.offset, a.offset});
  }
  if (a.constant) r->second.lo = 0;
}

x86::Gp RegionCompiler::indexOf(const x86::Gp& base, std::int64_t offset) {
  const EmittedFacts::Cell cell{base.id(), offset};
  const auto it = facts_.indexes.find(cell);
  if (it != facts_.indexes.end()) return it->second;
  x86::Gp index = cc_->newInt64();
  if (offset == 0) {
    cc_->mov(index, base);
    cc_->sar(index, 1);
  } else {
    cc_->lea(index, x86::ptr(indexOf(base), static_cast<std::int32_t>(offset)));
  }
  facts_.indexes.emplace(cell, index);
  return index;
}

// A base whose index is not in a register yet addresses its cell by its
// tagged word, twice its Integer: four times it is the cell's byte offset.
x86::Mem RegionCompiler::cellOf(const Address& a) {
  if (!a.constant) {
    const auto index = facts_.indexes.find(EmittedFacts::Cell{a.base.id(), 0});
    if (index == facts_.indexes.end()) return x86::qword_ptr(cells_, a.base, 2, static_cast<std::int32_t>(8 * a.offset));
    return x86::qword_ptr(cells_, index->second, 3, static_cast<std::int32_t>(8 * a.offset));
  }
  if (a.offset < kDisplacedCells) return x86::qword_ptr(cells_, static_cast<std::int32_t>(8 * a.offset));
  x86::Gp index = cc_->newInt64();
  cc_->mov(index, a.offset);
  return cellAt(index);
}

// What the address's own slot bounds (a cell's value that a block took
// with its range, a result of bounded operands) bounds its base, when the
// address is its base: the checks below read the base's range.
void RegionCompiler::noteBounds(const Slot& a, const Address& at) {
  if (a.isConst || at.constant || at.base.id() != a.reg.id()) return;
  if (a.range == kSmallRange) return;
  const auto [r, fresh] = facts_.ranges.try_emplace(a.reg.id(), a.range);
  if (!fresh) r->second = meet(r->second, a.range);
}

// A cell at a computed address whose base's Integer lies in a range that
// keeps the cell at or above 0 and at or below a constant cell known to lie
// below the readable length needs no check of its own. With `check`, a
// constant cell at the top of the range is made sure of instead (one
// compare, which covers every cell of the range and every constant cell
// below it for the rest of the block).
bool RegionCompiler::readableByRange(const Address& a, bool check, const Label& exit) {
  if (a.constant) return false;
  const auto [lo, hi] = rangeOf(Slot{false, 0, a.base, true});
  if (lo + a.offset < 0 || hi >= kDisplacedCells || hi + a.offset >= kDisplacedCells) return false;
  Address top;
  top.constant = true;
  top.offset = hi + a.offset;
  if (knownReadable(top)) return true;
  if (!check) return false;
  checkBelow(top, offsetof(Context, readable), exit);
  noteReadable(top);
  return true;
}

// The index compared without sign: below 0 it is past every bound. A base's
// Integer plus an offset fits a word.
void RegionCompiler::checkBelow(const Address& a, std::size_t bound, const Label& exit) {
  x86::Compiler& cc = *cc_;
  if (a.constant && a.offset < kDisplacedCells) {
    cc.cmp(field(bound), static_cast<std::int32_t>(a.offset));
    cc.jbe(exit);
    return;
  }
  x86::Gp index;
  if (a.constant) {
    index = cc.newInt64();
    cc.mov(index, a.offset);
  } else {
    index = indexOf(a.base, a.offset);
  }
  cc.cmp(index, field(bound));
  cc.jae(exit);
}

// Store: [.. address value] -> [..], for a small value at a small address
// inside the flat array whose cell holds a small value (no references to
// move). A store at or past the readable length makes it the new length.
void RegionCompiler::emitStore(std::uint32_t p) {
  const VStack before = vs_;
  Slot v = pop();
  Slot a = pop();
  storeAt(p, before, a, 0, v);
}

// The store of `v` at the address `a` plus `added`, its exits at `p` with
// the stack `before`.
void RegionCompiler::storeAt(std::uint32_t p, const VStack& before, Slot a, std::int64_t added, Slot v) {
  const Label exit = exits_.at(before, p);
  if (a.isConst && (a.tagged >> 1) + added < 0) {
    cc_->jmp(exit);
    return;
  }
  if (!v.isConst) ensureSmall(v, exit);
  if (!a.isConst) ensureSmall(a, exit);
  Address at = addressOf(a);
  at.offset += added;
  noteBounds(a, at);
  bool readable = false;
  const x86::Mem cell = storedCell(at, exit, readable);
  if (v.isConst && fitsInt32(v.tagged)) {
    cc_->mov(cell, static_cast<std::int32_t>(v.tagged));
  } else {
    cc_->mov(cell, regOf(v));
  }
  v.small = true;
  afterStore(at, v, readable, shifted(rangeOf(a), added));
}

// The run from `p` to the Store at `store`: every exit is at `p`, where
// the run loop does it all again (nothing before the Store has an effect).
void RegionCompiler::emitFusedStore(std::uint32_t p, std::uint32_t store, std::int64_t added) {
  const VStack before = vs_;
  Slot a = pop();
  if (!a.isConst) ensureSmall(a, exits_.at(before, p));
  // The sum's place holds its base until the Store.
  push(a);
  for (std::uint32_t q = p + 2; q < store; ++q) {
    if (opAt(code_, q) == Opcode::Swap) {
      Slot b = pop();
      Slot c = pop();
      push(b);
      push(c);
      continue;
    }
    Slot k;
    k.isConst = true;
    k.tagged = static_cast<std::int64_t>(code_[q].pushValue().bits);
    k.small = true;
    push(k);
    if (opAt(code_, q + 1) == Opcode::Retrieve) {
      emitRetrieve(p, before, 0);
      ++q;
    }
  }
  Slot v = pop();
  Slot base = pop();
  storeAt(p, before, base, added, v);
}

x86::Mem RegionCompiler::storedCell(const Address& a, const Label& exit, bool& readable) {
  x86::Compiler& cc = *cc_;
  readable = knownReadable(a) || readableByRange(a, false, exit);
  if (!(readable && facts_.storeLimitSet)) checkBelow(a, offsetof(Context, storeLimit), exit);
  facts_.storeLimitSet = true;
  const x86::Mem cell = cellOf(a);
  if (!(a.constant ? knownCells_.count(a.offset) != 0 : facts_.values.count(a.cell()) != 0)) {
    // The cell's old value needs no reference dropped: it is small (its
    // tag bit, the lowest of its first byte, is tested in memory), which
    // it is without a look while the flat array holds no boxed value.
    const Label small = cc.newLabel();
    cc.cmp(field(offsetof(Context, boxedCells)), 0);
    cc.je(small);
    x86::Mem tag = cell;
    tag.setSize(1);
    cc.test(tag, 1);
    cc.jnz(exit);
    cc.bind(small);
  }
  return cell;
}

// A store at or past the readable length makes it the new readable and
// logical length. The cell now holds `v`; a store elsewhere from the same
// base is at another cell, any other may be at any cell but those outside
// `stored`, the range of the cell stored.
void RegionCompiler::afterStore(const Address& a, const Slot& v, bool readable, const Interval& stored) {
  x86::Compiler& cc = *cc_;
  if (!readable) {
    // Everything the update needs is computed before its branch.
    x86::Gp index;
    if (!a.constant || a.offset >= kDisplacedCells) {
      if (a.constant) {
        index = cc.newInt64();
        cc.mov(index, a.offset);
      } else {
        index = indexOf(a.base, a.offset);
      }
    }
    const Label inside = cc.newLabel();
    x86::Gp length = cc.newInt64();
    if (index.isValid()) {
      cc.cmp(index, field(offsetof(Context, readable)));
      cc.jb(inside);
      cc.lea(length, x86::ptr(index, 1));
    } else {
      cc.cmp(field(offsetof(Context, readable)), static_cast<std::int32_t>(a.offset));
      cc.ja(inside);
      cc.mov(length, a.offset + 1);
    }
    cc.mov(field(offsetof(Context, readable)), length);
    cc.mov(field(offsetof(Context, length)), length);
    cc.bind(inside);
    noteReadable(a);
  }
  if (a.constant) {
    // Any cell from a base may be this one.
    facts_.values.clear();
    knownCells_[a.offset] = v;
    return;
  }
  keepCellsAcross(a, v, stored);
  const std::uint32_t base = a.cell().first;
  for (auto it = facts_.values.begin(); it != facts_.values.end();) {
    it = it->first.first != base ? facts_.values.erase(it) : std::next(it);
  }
  facts_.values[a.cell()] = v;
}

bool RegionCompiler::heldElsewhere(const x86::Gp& r, std::int64_t cell) const {
  const std::uint32_t id = r.id();
  auto slot = [id](const Slot& s) { return !s.isConst && s.reg.id() == id; };
  for (const Slot& s : vs_.window) {
    if (slot(s)) return true;
  }
  for (const Slot& s : vs_.entries) {
    if (slot(s)) return true;
  }
  for (const auto& [c, s] : knownCells_) {
    if (c != cell && slot(s)) return true;
  }
  for (const auto& [c, s] : facts_.values) {
    if (c.first == id || slot(s)) return true;
  }
  if (facts_.readable.count(id) != 0 || facts_.ranges.count(id) != 0) return true;
  for (const auto& [c, x] : facts_.indexes) {
    if (c.first == id || x.id() == id) return true;
  }
  for (const auto& [d, x] : facts_.derived) {
    if (d == id || x.root.id() == id) return true;
  }
  for (const auto& [k, s] : facts_.computed) {
    if (k.left.first == id || k.right.first == id || slot(s)) return true;
  }
  for (const auto& [k, x] : facts_.quotients) {
    if (k.first == id || x.id() == id) return true;
  }
  return false;
}

// A store at a computed address may be at a constant cell whose value is
// known. A cell that the store's address cannot be (its range, `stored`,
// lies above or below it) keeps its value and its register as they
// are. For the others, the hot path compares the address once with the
// highest of them; out of line, the register of the cell it is at takes the
// stored value. A cell known as a constant, or whose register something
// else in the block reads (the address itself too), takes a register of
// its own first, a copy of its value.
// The one register a block writes again that a fact names (rule 8).
void RegionCompiler::keepCellsAcross(const Address& a, const Slot& v, const Interval& stored) {
  // The Integer of the base lies in `stored` less the offset too.
  const auto [lo, hi] = meet(stored, shifted(rangeOf(Slot{false, 0, a.base, true}), a.offset));
  const auto [vlo, vhi] = rangeOf(v);
  std::vector<std::pair<std::int64_t, x86::Gp>> hit;
  for (auto it = knownCells_.begin(); it != knownCells_.end();) {
    Slot& s = it->second;
    if (it->first < lo || it->first > hi) {
      ++it;
      continue;
    }
    if (!fitsInt32(taggedOf(it->first - a.offset))) {
      it = knownCells_.erase(it);
      continue;
    }
    const auto [clo, chi] = rangeOf(s);
    if (s.isConst || s.reg.id() == a.base.id() || heldElsewhere(s.reg, it->first)) {
      const x86::Gp own = cc_->newInt64();
      if (s.isConst) {
        cc_->mov(own, s.tagged);
      } else {
        cc_->mov(own, s.reg);
      }
      s = Slot{};
      s.reg = own;
      s.small = true;
    }
    // It holds its value or the stored one: no stack position is known to
    // hold it.
    s.home = kNoHome;
    s.range = Interval{std::min(clo, vlo), std::max(chi, vhi)};
    s.lowZero = std::min(s.lowZero, v.isConst ? 0u : v.lowZero);
    hit.emplace_back(it->first, s.reg);
    ++it;
  }
  std::sort(hit.begin(), hit.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  if (hit.empty()) return;
  Fixup f;
  f.label = cc_->newLabel();
  f.back = cc_->newLabel();
  f.base = a.base;
  f.offset = a.offset;
  f.value = v;
  f.cells = hit;
  // The cell is at most the highest known one when the base's tagged word
  // is at most twice that less the offset (all of it well inside 32 bits).
  cc_->cmp(a.base, static_cast<std::int32_t>(taggedOf(hit.back().first - a.offset)));
  cc_->jle(f.label);
  cc_->bind(f.back);
  fixups_.push_back(f);
}

void RegionCompiler::emitFixups() {
  x86::Compiler& cc = *cc_;
  for (const Fixup& f : fixups_) {
    cc.bind(f.label);
    for (const auto& [c, reg] : f.cells) {
      const Label next = cc.newLabel();
      cc.cmp(f.base, static_cast<std::int32_t>(taggedOf(c - f.offset)));
      cc.jne(next);
      if (f.value.isConst) {
        cc.mov(reg, f.value.tagged);
      } else {
        cc.mov(reg, f.value.reg);
      }
      cc.jmp(f.back);
      cc.bind(next);
    }
    cc.jmp(f.back);
  }
}

// ReadChar: [.. address] -> [..], memory[address] = the next byte, for an
// address that a store could take on its fast path and a byte already in
// standard input's buffer. Anything else (an empty buffer, the end of
// input, an address to compute or to fail) is the run loop's: it reads the
// byte first, as the language says.
void RegionCompiler::emitReadChar(std::uint32_t p) {
  x86::Compiler& cc = *cc_;
  const VStack before = vs_;
  Slot a = pop();
  const Label exit = exits_.at(before, p);
  if (a.isConst && (a.tagged >> 1) < 0) {
    cc.jmp(exit);
    return;
  }
  if (!a.isConst) ensureSmall(a, exit);
  const Address at = addressOf(a);
  bool readable = false;
  const x86::Mem cell = storedCell(at, exit, readable);
  cc.cmp(input_, field(offsetof(Context, inputEnd)));
  cc.jae(exit);
  Slot v;
  v.small = true;
  // A constant cell that blocks hold in a register of its own: the byte
  // goes straight into it, unless something else the block holds reads it.
  const x86::Gp own = at.constant ? held_.cellIfMade(at.offset) : x86::Gp();
  v.reg = own.isValid() && !heldElsewhere(own, at.offset) ? own : cc.newInt64();
  v.range = Interval{0, 255};
  cc.movzx(v.reg.r32(), x86::byte_ptr(input_));
  cc.add(v.reg, v.reg);
  cc.inc(input_);
  cc.mov(cell, v.reg);
  afterStore(at, v, readable, rangeOf(a));
}

// The address entry of a pattern at `p`: false, with the entry left in
// place for the plain forms, when it is a constant; otherwise popped into
// `a`, tested small (an exit goes to `p` with the stack `before`).
bool RegionCompiler::popRegister(std::uint32_t p, const VStack& before, Slot& a) {
  a = pop();
  if (a.isConst) {
    push(a);
    return false;
  }
  ensureSmall(a, exits_.at(before, p));
  return true;
}

bool RegionCompiler::emitDoubledRetrieve(std::uint32_t p, std::int64_t added) {
  const VStack before = vs_;
  Slot a;
  if (!popRegister(p, before, a)) return false;
  auto [d, fresh] = facts_.doubled.try_emplace(a.reg.id());
  if (fresh) {
    d->second = cc_->newInt64();
    facts_.indexes[EmittedFacts::Cell{d->second.id(), 0}] = a.reg;
  }
  Slot twice;
  twice.reg = d->second;
  twice.small = true;
  push(twice);
  emitRetrieve(p, before, added);
  return true;
}

bool RegionCompiler::emitSumRetrieve(std::uint32_t p, Opcode op, std::int64_t added) {
  // The entry `k` below the top, as popping would find it (one below the
  // window is read from memory: a register, of any value).
  auto peek = [&](std::size_t k) {
    const std::size_t n = vs_.entries.size();
    if (k < n) return vs_.entries[n - 1 - k];
    const auto held = static_cast<std::size_t>(vs_.window.size());
    const std::size_t taken = static_cast<std::size_t>(vs_.consumed) + (k - n) + 1;
    return taken <= held ? vs_.window[held - taken] : Slot{};
  };
  // Two registers (a constant operand has forms of its own), whose sum may
  // leave the small range, but not far: one of them bounded (a counter).
  const Slot top = peek(0);
  const Slot under = peek(1);
  if (top.isConst || under.isConst) return false;
  // Both lie in the small range: their sum and difference fit a word.
  const auto [alo, ahi] = rangeOf(under);
  const auto [blo, bhi] = rangeOf(top);
  const std::int64_t lo = op == Opcode::Plus ? alo + blo : alo - bhi;
  const std::int64_t hi = op == Opcode::Plus ? ahi + bhi : ahi - blo;
  if (lo >= Value::kSmallMin && hi <= Value::kSmallMax) return false;
  // A sum past the small range by less than 2^61 leaves a word whose
  // Integer is at least 2^61 away from 0 (the tagged sum wraps by 2^64); one
  // further out may wrap onto a cell.
  constexpr std::int64_t kMargin = std::int64_t{1} << 61;
  if (lo < Value::kSmallMin - kMargin || hi > Value::kSmallMax + kMargin) return false;
  const VStack before = vs_;
  const Label exit = exits_.at(before, p);
  Slot b = pop();
  Slot a = pop();
  ensureSmall(a, exit);
  ensureSmall(b, exit);
  // The word a + b (or a - b) is the tagged sum when that is small; when it
  // is not, it has left the word, and its Integer is far from any cell: the
  // load's check exits, at the Plus or Minus, with both operands on the
  // stack. The sum is taken as small only by the load.
  Slot sum;
  sum.small = true;
  sum.reg = cc_->newInt64();
  if (op == Opcode::Plus) {
    cc_->lea(sum.reg, x86::ptr(a.reg, b.reg));
  } else {
    cc_->mov(sum.reg, a.reg);
    cc_->sub(sum.reg, b.reg);
  }
  push(sum);
  emitRetrieve(p, before, added);
  return true;
}

bool RegionCompiler::emitKeptRetrieve(std::uint32_t p, std::int64_t added) {
  const VStack before = vs_;
  Slot a;
  if (!popRegister(p, before, a)) return false;
  push(a);
  emitRetrieve(p, before, added);
  const Slot v = pop();
  // Run past the load, the cell lies below the readable length: the sum is
  // small.
  Slot sum;
  sum.small = true;
  sum.reg = cc_->newInt64();
  cc_->lea(sum.reg, x86::ptr(a.reg, static_cast<std::int32_t>(2 * added)));
  noteDerived(sum, a, added);
  push(sum);
  push(v);
  return true;
}

// Retrieve: [.. address] -> [.. memory[address]], for a small address
// below the readable length whose cell holds a small value.
void RegionCompiler::emitRetrieve(std::uint32_t p, VStack before, std::int64_t added) {
  x86::Compiler& cc = *cc_;
  Slot a = pop();
  const Label exit = exits_.at(before, p);
  if (!a.isConst) ensureSmall(a, exit);
  Address at = addressOf(a);
  at.offset += added;
  noteBounds(a, at);
  if (at.constant && at.offset < 0) {
    cc.jmp(exit);
    push(a);
    return;
  }
  // Read or written before: the value is known.
  if (at.constant) {
    const auto known = knownCells_.find(at.offset);
    if (known != knownCells_.end()) {
      push(known->second);
      return;
    }
  } else {
    const auto known = facts_.values.find(at.cell());
    if (known != facts_.values.end()) {
      push(known->second);
      return;
    }
  }
  if (!knownReadable(at)) {
    if (!readableByRange(at, true, exit)) checkBelow(at, offsetof(Context, readable), exit);
    noteReadable(at);
  }
  Slot out;
  out.reg = cc.newInt64();
  cc.mov(out.reg, cellOf(at));
  cc.test(out.reg, 1);
  cc.jnz(exit);
  out.small = true;
  if (at.constant) {
    knownCells_[at.offset] = out;
  } else {
    facts_.values[at.cell()] = out;
  }
  push(out);
}

void RegionCompiler::applyCellBounds(const Block& b) {
  for (const CellBound& bound : b.cellBounds) {
    const auto held = knownCells_.find(bound.cell);
    if (held == knownCells_.end() || held->second.isConst) continue;
    Slot& s = held->second;
    s.range = meet(s.range, Interval{bound.floor - bound.offsets.lo, kMaxReadable - 1 - bound.offsets.hi});
    const auto [r, fresh] = facts_.readable.try_emplace(s.reg.id(), bound.offsets);
    if (!fresh) r->second = hull(r->second, bound.offsets);
  }
}

void RegionCompiler::deriveReadable(Opcode op, const Slot& out, const Slot& a, const Slot& b) {
  if (a.isConst || b.isConst) return;
  // The cells of `out` plus o are those of `base` plus o and `other` (or
  // minus it): readable where every value of `other` keeps them so.
  auto from = [&](const Slot& base, const Slot& other, bool minus) {
    const Address at = addressOf(base);
    const auto r = facts_.readable.find(at.base.id());
    if (r == facts_.readable.end()) return;
    const auto [olo, ohi] = rangeOf(other);
    if (!moderate(olo) || !moderate(ohi)) return;
    const std::int64_t lo = r->second.lo - at.offset + (minus ? ohi : -olo);
    const std::int64_t hi = r->second.hi - at.offset + (minus ? olo : -ohi);
    if (lo > hi || !moderate(lo) || !moderate(hi)) return;
    const auto [it, fresh] = facts_.readable.try_emplace(out.reg.id(), Interval{lo, hi});
    if (!fresh) it->second = hull(it->second, Interval{lo, hi});
  };
  from(a, b, op == Opcode::Minus);
  if (op == Opcode::Plus) from(b, a, false);
}

}  // namespace quorin::tier
