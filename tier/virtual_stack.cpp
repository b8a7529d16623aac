// The virtual stack of the block being emitted, the windows that hold a
// frame's top entries between its blocks, and writing it back (which every
// exit does first).
#include "tier/region_compiler.hpp"

#include <algorithm>

namespace quorin::tier {

Slot RegionCompiler::pop() {
  if (!vs_.entries.empty()) {
    Slot s = vs_.entries.back();
    vs_.entries.pop_back();
    return s;
  }
  // The block's start checked that the stack holds this many entries.
  ++vs_.consumed;
  const auto held = static_cast<std::int32_t>(vs_.window.size());
  if (vs_.consumed <= held) return vs_.window[static_cast<std::size_t>(held - vs_.consumed)];
  Slot s;
  s.reg = cc_->newInt64();
  s.home = vs_.top - vs_.consumed;
  cc_->mov(s.reg, stackAt(s.home));
  return s;
}

x86::Gp RegionCompiler::regOf(const Slot& s) {
  if (!s.isConst) return s.reg;
  x86::Gp r = cc_->newInt64();
  cc_->mov(r, s.tagged);
  return r;
}

void RegionCompiler::ensureSmall(Slot& s, const Label& exit) {
  if (s.small) return;
  cc_->test(s.reg, 1);
  cc_->jnz(exit);
  s.small = true;
}

// The window of `frame` at `depth` as a block entered without a carry
// starts with it: its registers, and which of them hold small values.
std::vector<Slot> RegionCompiler::windowSlots(const Block& b) {
  const std::int32_t width = widthAt(b.frame, b.depth);
  std::vector<Slot> slots;
  for (std::int32_t k = 0; k < width; ++k) {
    Slot s;
    s.reg = held_.window(b.frame, b.depth - width + k);
    s.small = b.small[static_cast<std::size_t>(k)];
    slots.push_back(s);
  }
  return slots;
}

// What every exit and every way into another frame does first (rule 1).
void RegionCompiler::writeBack(bool rebase, std::int32_t below) {
  const auto held = static_cast<std::int32_t>(vs_.window.size());
  const std::int32_t kept = held - std::min(vs_.consumed, held);
  auto store = [&](const Slot& s, std::int32_t position) {
    if (!s.isConst && s.home == position) return;  // memory holds it already
    if (s.isConst && fitsInt32(s.tagged)) {
      cc_->mov(stackAt(position), static_cast<std::int32_t>(s.tagged));
    } else {
      cc_->mov(stackAt(position), regOf(s));
    }
  };
  for (std::int32_t k = 0; k < kept; ++k) store(vs_.window[static_cast<std::size_t>(k)], vs_.top - held + k);
  const std::int32_t base = vs_.top - vs_.consumed;
  for (std::size_t i = 0; i < vs_.entries.size(); ++i) store(vs_.entries[i], base + static_cast<std::int32_t>(i));
  const std::int32_t top = vs_.realTop();
  if (rebase) {
    if (top != below) cc_->lea(sp_, x86::ptr(sp_, 8 * (top - below)));
    vs_ = VStack{};
  } else {
    vs_ = VStack{};
    vs_.top = top;
  }
}

void RegionCompiler::shapeTo(std::uint32_t frame, const std::vector<std::uint32_t>& targets, std::vector<Slot*> keep,
                             const std::function<Label()>& exit) {
  x86::Compiler& cc = *cc_;
  const std::int32_t depth = vs_.realTop();
  const std::int32_t width = widthAt(frame, depth);
  const auto held = static_cast<std::int32_t>(vs_.window.size());
  const std::int32_t base = vs_.top - vs_.consumed;
  // Where the entry at `q` is now: a register or constant, or memory.
  auto source = [&](std::int32_t q, Slot& out) {
    if (q >= base) {
      out = vs_.entries[static_cast<std::size_t>(q - base)];
      return true;
    }
    if (q >= vs_.top - held) {
      out = vs_.window[static_cast<std::size_t>(q - (vs_.top - held))];
      return true;
    }
    return false;
  };
  // Entries the window takes as small are tested before anything moves.
  std::unordered_map<std::int32_t, Slot> tested;
  Label boxed;
  auto takenSmall = [&](std::int32_t q) {
    for (const std::uint32_t t : targets) {
      const Block& b = blocks_.at(t);
      if (b.small[static_cast<std::size_t>(q - (depth - width))]) return true;
    }
    return false;
  };
  for (std::int32_t q = depth - width; q < depth; ++q) {
    if (!takenSmall(q)) continue;
    Slot s;
    if (source(q, s) && s.small) continue;
    if (!source(q, s)) {
      s = Slot{};
      s.reg = cc.newInt64();
      s.home = q;
      cc.mov(s.reg, stackAt(q));
    }
    if (!boxed.isValid()) boxed = exit();
    ensureSmall(s, boxed);
    tested[q] = s;
  }
  // What the targets take as known of the heap and this block does not
  // know is made sure of first (on the way into a loop, what its passes
  // know; elsewhere none is, as the blocks are found to leave it): the
  // store limit not 0, the constant cells below the readable length (one
  // comparison with the highest), the cells in registers of their own
  // read.
  std::vector<std::int64_t> cells;
  bool limit = false;
  std::int64_t readable = -1;
  for (const std::uint32_t t : targets) {
    const Block& b = blocks_.at(t);
    limit = limit || b.limitSet;
    readable = std::max(readable, b.readableCells - 1);
    for (const std::int64_t c : b.cells) {
      if (std::find(cells.begin(), cells.end(), c) == cells.end()) cells.push_back(c);
      if (knownCells_.count(c) == 0) readable = std::max(readable, c);
    }
  }
  if (limit && !facts_.storeLimitSet) {
    if (!boxed.isValid()) boxed = exit();
    cc.cmp(field(offsetof(Context, storeLimit)), 0);
    cc.je(boxed);
    facts_.storeLimitSet = true;
  }
  if (readable > readableTop()) {
    if (!boxed.isValid()) boxed = exit();
    Address last;
    last.constant = true;
    last.offset = readable;
    checkBelow(last, offsetof(Context, readable), boxed);
    noteReadable(last);
  }
  for (const std::int64_t c : cells) {
    if (knownCells_.count(c) != 0) continue;
    if (!boxed.isValid()) boxed = exit();
    Slot s;
    s.reg = cc.newInt64();
    cc.mov(s.reg, x86::qword_ptr(cells_, static_cast<std::int32_t>(8 * c)));
    ensureSmall(s, boxed);
    knownCells_[c] = s;
  }
  // The bounds of held cells that a target's loops take and this block's
  // do not give: checked once here, on the way into the loop.
  std::vector<CellBound> given = current_->cellBounds;
  for (const std::uint32_t t : targets) {
    for (const CellBound& bound : blocks_.at(t).cellBounds) {
      const bool known = std::any_of(given.begin(), given.end(), [&](const CellBound& c) {
        return c.cell == bound.cell && c.offsets.lo <= bound.offsets.lo && c.offsets.hi >= bound.offsets.hi && c.floor >= bound.floor;
      });
      const auto value = knownCells_.find(bound.cell);
      if (known || value == knownCells_.end()) continue;
      if (!boxed.isValid()) boxed = exit();
      checkCellBound(bound, value->second, boxed);
      given.push_back(bound);
    }
  }
  // Register-held entries that fall below the window go to memory.
  const std::int32_t lowest = std::min(base, vs_.top - held);
  for (std::int32_t q = lowest; q < depth - width; ++q) {
    Slot s;
    if (!source(q, s) || (!s.isConst && s.home == q)) continue;
    if (s.isConst && fitsInt32(s.tagged)) {
      cc.mov(stackAt(q), static_cast<std::int32_t>(s.tagged));
    } else {
      cc.mov(stackAt(q), regOf(s));
    }
  }
  struct Move {
    x86::Gp to;
    Slot from;
    bool memory;
    std::int32_t position;
  };
  std::vector<Move> moves;
  std::vector<Slot> window;
  shapeMoved_.clear();
  shapeWritten_.clear();
  for (std::int32_t q = depth - width; q < depth; ++q) {
    Move m;
    m.to = held_.window(frame, q);
    m.position = q;
    const auto t = tested.find(q);
    if (t != tested.end()) {
      m.from = t->second;
      m.memory = false;
    } else {
      m.memory = !source(q, m.from);
    }
    if (!m.memory && !m.from.isConst) shapeMoved_.try_emplace(m.from.reg.id(), m.to);
    Slot w;
    w.reg = m.to;
    w.small = !m.memory && m.from.small;
    // What memory holds at q stays there until the next block's end.
    if (m.memory || (!m.from.isConst && m.from.home == q)) w.home = q;
    window.push_back(w);
    if (!m.memory && !m.from.isConst && m.from.reg.id() == m.to.id()) continue;
    moves.push_back(m);
  }
  // Registers the caller reads after the shaping, and those of known
  // cells, are copied away first if the shaping writes them.
  for (auto& cell : knownCells_) keep.push_back(&cell.second);
  auto written = [&](const x86::Gp& r) {
    for (const Move& m : moves) {
      if (m.to.id() == r.id()) return true;
    }
    for (const std::int64_t c : cells) {
      // A cell already in its own register is not moved.
      const auto it = knownCells_.find(c);
      const bool inPlace = it != knownCells_.end() && !it->second.isConst && it->second.reg.id() == held_.cell(c).id();
      if (held_.cell(c).id() == r.id() && !inPlace) return true;
    }
    return false;
  };
  for (Slot* k : keep) {
    if (k->isConst || !written(k->reg)) continue;
    // A cell's own register moved into itself is not written.
    bool own = false;
    for (const std::int64_t c : cells) {
      const auto it = knownCells_.find(c);
      if (&it->second == k && !k->isConst && k->reg.id() == held_.cell(c).id()) own = true;
    }
    bool moved = false;
    for (const Move& m : moves) moved = moved || m.to.id() == k->reg.id();
    if (own && !moved) continue;
    x86::Gp copy = cc.newInt64();
    cc.mov(copy, k->reg);
    k->reg = copy;
  }
  for (const std::int64_t c : cells) {
    Move m;
    m.to = held_.cell(c);
    m.from = knownCells_.at(c);
    m.memory = false;
    m.position = 0;
    if (!m.from.isConst && m.from.reg.id() == m.to.id()) continue;
    moves.push_back(m);
  }
  // Parallel moves: one whose target no other still reads goes first; a
  // cycle (a Swap) goes through a register of its own.
  auto readBy = [&](const x86::Gp& r, std::size_t except) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const Move& m = moves[i];
      if (i != except && !m.memory && !m.from.isConst && m.from.reg.id() == r.id()) return true;
    }
    return false;
  };
  for (const Move& m : moves) shapeWritten_.insert(m.to.id());
  while (!moves.empty()) {
    bool done = false;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      if (readBy(moves[i].to, i)) continue;
      const Move m = moves[i];
      if (m.memory) {
        cc.mov(m.to, stackAt(m.position));
      } else if (m.from.isConst) {
        cc.mov(m.to, m.from.tagged);
      } else {
        cc.mov(m.to, m.from.reg);
      }
      moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(i));
      done = true;
      break;
    }
    if (done) continue;
    const x86::Gp blocked = moves.front().to;
    x86::Gp copy = cc.newInt64();
    cc.mov(copy, blocked);
    for (Move& m : moves) {
      if (!m.memory && !m.from.isConst && m.from.reg.id() == blocked.id()) m.from.reg = copy;
    }
  }
  // Each cell's value is now in its register, with what is known of it.
  for (const std::int64_t c : cells) {
    const Slot& was = knownCells_.at(c);
    Slot s;
    s.reg = held_.cell(c);
    s.small = true;
    s.range = rangeOf(was);
    s.lowZero = was.isConst ? 0 : was.lowZero;
    knownCells_[c] = s;
  }
  vs_ = VStack{};
  vs_.window = window;
  vs_.top = depth;
}

}  // namespace quorin::tier
