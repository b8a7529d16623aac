// The ways into a block from outside its frame: a loop head's prologue,
// a block's side entry, and a jump from another frame's block that does a
// side entry's work from what it knows.
#include "tier/region_compiler.hpp"

#include <algorithm>

namespace quorin::tier {

// The way into a head from outside its frame, with everything in memory
// and sp at the real top: the head's checks and its window's entries
// existing, then the window loaded. A head that its frame goes back to
// is entered as its frame enters it: the prologue then also makes sure of
// what every way in from its frame knows (the window entries known small
// are, the cells known are read into their registers), and exits at the
// head, where nothing has been done yet, when one is not so.
// Makes sure of what the head's frame takes as known at its start (rule 4).
void RegionCompiler::emitPrologue(const Block& b) {
  x86::Compiler& cc = *cc_;
  const BlockLabels& labels = labelsOf(b);
  if (firstLabel(b) != labels.prologue) cc.bind(labels.prologue);
  const Known& k = b.prologue;
  const Label exit = exits_.canonical(b.start);
  emitStackCheck(b.roomFirst ? 0 : k.lo, b.roomFirst ? k.hi : 0, exit);
  cc.bind(labels.pastFirst);
  emitStackCheck(b.roomFirst ? k.lo : 0, b.roomFirst ? 0 : k.hi, exit);
  cc.bind(labels.pastBoth);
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
  if (constant != carry->second.facts.readable.end()) readable = constant->second.hi;
  for (const auto& [c, v] : carry->second.cells) readable = std::max(readable, c);
  verifyCarry(b, carry->second, exit, emitHeapChecks(b, exit, readable));
}

// What an If left a loop head, made sure of from memory and the window
// just loaded: the entries taken as small are, the store limit is not 0,
// the ranges hold, the cells lie below the readable length, and the
// registers of known cells and indexes are read and computed again.
// Makes sure of a carry that a loop head takes (rule 4).
void RegionCompiler::verifyCarry(const Block& b, const Carry& carry, const Label& exit, std::int64_t readableTop) {
  x86::Compiler& cc = *cc_;
  // A register the carry names twice (or one the prologue has set already:
  // the window's, the cells' own) holds the same value in each: read once,
  // then compared.
  std::unordered_set<std::uint32_t> defined;
  for (const Slot& w : carry.window) defined.insert(w.reg.id());
  for (const std::int64_t c : b.cells) defined.insert(held_.cell(c).id());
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
    checkRange(r, range, exit);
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
      if (r.hi > readableTop) {
        cc.cmp(field(offsetof(Context, readable)), static_cast<std::int32_t>(r.hi));
        cc.jbe(exit);
      }
      continue;
    }
    checkReadable(id, r.lo);
    checkReadable(id, r.hi);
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
// Makes sure of every fact the block takes at its start (rules 3, 4).
void RegionCompiler::emitSideEntry(const Block& b) {
  x86::Compiler& cc = *cc_;
  const BlockLabels& labels = labelsOf(b);
  VStack state;
  state.top = b.depth;
  const Label exit = exits_.at(state, b.start);
  // The real top, at the block's depth, lies within the stack's bounds.
  cc.bind(labels.sideEntry);
  if (b.known.lo < b.depth) {
    x86::Gp t = cc.newIntPtr();
    cc.lea(t, stackAt(b.known.lo));
    cc.cmp(t, field(offsetof(Context, stackBase)));
    cc.jb(exit);
  }
  cc.bind(labels.sidePastLow);
  if (b.known.hi > b.depth) {
    x86::Gp t = cc.newIntPtr();
    cc.lea(t, stackAt(b.known.hi));
    cc.cmp(t, field(offsetof(Context, stackEnd)));
    cc.ja(exit);
  }
  cc.bind(labels.sidePastHigh);
  loadWindow(b, exit);
  checkRanges(b, exit);
  emitHeapChecks(b, exit);
  // The cells just read into their registers meet the bounds the block's
  // loops take.
  checkCellBounds(b, exit);
  cc.jmp(labels.checked);
}

// The side entry's work, done from the current state: its window's
// entries, the cells its frame holds and what it takes of the heap come
// from registers where the current block has them and know what they
// hold (only what it does not know is checked), from memory where not.
// Everything is written back first and sp placed at the target's base, so
// that a check that fails exits as the side entry's would, at the target's
// start.
// Rule 4, from what the current block knows.
void RegionCompiler::emitSideEntryFrom(std::uint32_t target) {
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
    s.range = s.small ? rangeOf(s) : kSmallRange;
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
  const Label exit = exits_.at(state, target);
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
  for (std::int32_t k = 0; k < width; ++k) targets.insert(held_.window(t.frame, t.depth - width + k).id());
  for (const std::int64_t c : t.cells) targets.insert(held_.cell(c).id());
  auto away = [&](std::optional<Slot>& s, const x86::Gp& to) {
    if (!s || s->isConst || s->reg.id() == to.id() || targets.count(s->reg.id()) == 0) return;
    x86::Gp copy = cc.newInt64();
    cc.mov(copy, s->reg);
    s->reg = copy;
  };
  for (std::int32_t k = 0; k < width; ++k) away(window[static_cast<std::size_t>(k)], held_.window(t.frame, t.depth - width + k));
  for (std::size_t i = 0; i < cells.size(); ++i) away(cells[i], held_.cell(t.cells[i]));
  auto place = [&](const x86::Gp& to, const Slot& s) {
    if (s.isConst) {
      cc.mov(to, s.tagged);
    } else if (s.reg.id() != to.id()) {
      cc.mov(to, s.reg);
    }
  };
  for (std::int32_t k = 0; k < width; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const x86::Gp r = held_.window(t.frame, t.depth - width + k);
    const auto [lo, hi] = i < t.ranges.size() ? t.ranges[i] : kSmallRange;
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
    if (ranged && !(small && window[i]->range.lo >= lo && window[i]->range.hi <= hi)) checkRange(r, Interval{lo, hi}, exit);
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
    const x86::Gp r = held_.cell(t.cells[i]);
    if (cells[i]) {
      place(r, *cells[i]);
      continue;
    }
    cc.mov(r, x86::qword_ptr(cells_, static_cast<std::int32_t>(8 * t.cells[i])));
    cc.test(r, 1);
    cc.jnz(exit);
  }
  checkCellBounds(t, exit);
  cc.jmp(labelsOf(t).checked);
}

}  // namespace quorin::tier
