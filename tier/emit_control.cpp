// Transfers: going on between blocks (inside a frame through its windows,
// into another frame through the head's prologue), If (and a Minus matched
// with it: the CompareIf pattern), Call and Return.
#include "tier/region_compiler.hpp"

#include <algorithm>

namespace quorin::tier {

// Whether going on to `target` from the current state stays in the
// current frame: the target is a block of it at the current depth.
bool RegionCompiler::internalTo(std::uint32_t target) const {
  const auto it = blocks_.find(target);
  if (it == blocks_.end()) return false;
  const Block& t = it->second;
  return internalEdge(*current_, t) && t.depth == vs_.realTop();
}

// The label of a block of the current frame, once the state is shaped for
// it: past its checks when what the current block knows of the stack's
// bounds covers them (they do not move while compiled code runs).
Label RegionCompiler::edgeLabel(std::uint32_t target) const {
  const Block& t = blocks_.at(hop(target));
  const BlockLabels& l = labelsOf(t);
  return covers(current_->known, t) ? l.checked : l.label;
}

Label RegionCompiler::prologueLabelFrom(std::uint32_t h, std::int32_t top) const {
  const Block& b = blocks_.at(h);
  const Known& need = b.prologue;
  const Known& known = current_->known;
  const bool low = need.lo + top < known.lo;
  const bool room = need.hi + top > known.hi;
  const BlockLabels& l = labelsOf(b);
  if (b.roomFirst ? room : low) return l.prologue;
  return (b.roomFirst ? low : room) ? l.pastFirst : l.pastBoth;
}

std::int32_t RegionCompiler::rebaseBelow(std::uint32_t target) const {
  const Block& t = blocks_.at(target);
  return t.head ? 0 : t.depth;
}

// A head is entered through its prologue; any other block through its side
// entry, past the checks of its bounds that the current block's knowledge
// covers (the target's base is `top - depth` from the current one's).
Label RegionCompiler::entryLabelFrom(std::uint32_t target, std::int32_t top) const {
  const Block& t = blocks_.at(target);
  if (t.head) return prologueLabelFrom(target, top);
  const std::int32_t shift = top - t.depth;
  const Known& known = current_->known;
  const BlockLabels& l = labelsOf(t);
  if (t.known.lo + shift < known.lo) return l.sideEntry;
  return t.known.hi + shift <= known.hi ? l.sidePastHigh : l.sidePastLow;
}

bool RegionCompiler::startsNext(const Label& to) const {
  if (nextPlaced_ == UINT32_MAX) return false;
  const Block& next = blocks_.at(nextPlaced_);
  const BlockLabels& l = labelsOf(next);
  if (next.head && !loopHead(next)) return l.prologue.id() == to.id();
  return l.label.id() == to.id() || (!next.checks && l.checked.id() == to.id());
}

void RegionCompiler::goTo(std::uint32_t pc, std::uint32_t nextPlaced) {
  x86::Compiler& cc = *cc_;
  if (!inRegion(pc)) {
    cc.jmp(exits_.at(vs_, pc));
    return;
  }
  Label to;
  if (internalTo(pc)) {
    // Nothing is performed on the way: an exit goes on at `pc`.
    const VStack state = vs_;
    shapeTo(current_->frame, {pc, hop(pc)}, {}, [&] { return exits_.at(state, pc); });
    to = edgeLabel(pc);
  } else if (!blocks_.at(pc).head) {
    emitSideEntryFrom(pc);
    return;
  } else {
    to = entryLabelFrom(pc, vs_.realTop());
    writeBack(true, rebaseBelow(pc));
  }
  if (nextPlaced != UINT32_MAX && startsNext(to)) return;
  cc.jmp(to);
}

Label RegionCompiler::branchLabel(std::uint32_t pc) {
  if (!inRegion(pc)) return exits_.at(vs_, pc);
  if (internalTo(pc)) return edgeLabel(pc);
  // Into another frame: everything written back, sp at the real top.
  return exits_.into(vs_, entryLabelFrom(pc, vs_.realTop()), rebaseBelow(pc));
}

// The branch of an If (taken on `jcc` to `taken`, else `otherwise`) and its
// way on to `fallthrough`. When the way on stays in the frame and goes back
// to a block placed before (a loop's back edge) while the branch does not,
// or the branch goes to the block placed next, the test is turned around:
// the back edge is the conditional branch and the loop's exit the jump.
// Returns whether the block ends here.
bool RegionCompiler::branchOrInvert(InstId jcc, InstId otherwise, const Label& taken, bool takenBack,
                                    std::uint32_t fallthrough) {
  if (inRegion(fallthrough) && internalTo(fallthrough)) {
    const Label on = edgeLabel(fallthrough);
    const bool takenNext = startsNext(taken);
    const bool onBack = placedBefore(hop(fallthrough), current_->start);
    if (takenNext || (onBack && !takenBack)) {
      cc_->emit(otherwise, on);
      if (!takenNext) cc_->jmp(taken);
      return true;
    }
  }
  cc_->emit(jcc, taken);
  return false;
}

// Whether a branch to `target` goes back to a block placed before.
bool RegionCompiler::backTo(std::uint32_t target) const {
  return inRegion(target) && internalTo(target) && placedBefore(hop(target), current_->start);
}

// Both ways on from an If have the same depth: when either stays in the
// frame, the state is shaped for it before the test (the moves do not
// change the flags the branch reads, and the other way, going into another
// frame, writes the window back from there).
void RegionCompiler::prepareBranches(std::uint32_t fallthrough, bool resolved, std::uint32_t target,
                                     std::vector<Slot*> keep, const std::function<Label()>& exit) {
  const bool staysAtTarget = resolved && inRegion(target) && internalTo(target);
  const bool staysOn = inRegion(fallthrough) && internalTo(fallthrough);
  std::vector<std::uint32_t> targets;
  if (staysAtTarget) targets = {target, hop(target)};
  if (staysOn) {
    targets.push_back(fallthrough);
    targets.push_back(hop(fallthrough));
  }
  if (staysAtTarget || staysOn) shapeTo(current_->frame, targets, std::move(keep), exit);
}

bool RegionCompiler::emitIf(std::uint32_t p, bool zero) {
  x86::Compiler& cc = *cc_;
  const VStack before = vs_;
  Slot v = pop();
  std::uint32_t target = 0;
  const bool resolved = targetOf(code_, p, target);
  if (v.isConst) {
    return constantBranch(zero ? v.tagged == 0 : v.tagged < 0, p, resolved, target, {v});
  }
  const Label exit = exits_.at(before, p);
  ensureSmall(v, exit);
  // The way on knows the entry not negative (not zero says too little);
  // the branch knows it negative, or zero.
  const std::uint32_t tested = v.reg.id();
  prepareBranches(p + 1, resolved, target, {&v}, [&] { return exit; });
  leaveCarry(p, p + 1, zero ? Range{} : Range{tested, {0, Value::kSmallMax}});
  if (resolved) leaveCarry(p, target, zero ? Range{tested, {0, 0}} : Range{tested, {Value::kSmallMin, -1}});
  VStack state = vs_;
  state.entries.push_back(v);
  const Label taken = resolved ? branchLabel(target) : exits_.at(state, p);
  cc.test(v.reg, v.reg);
  return branchOrInvert(zero ? x86::Inst::kIdJz : x86::Inst::kIdJs, zero ? x86::Inst::kIdJnz : x86::Inst::kIdJns,
                        taken, resolved && backTo(target), p + 1);
}

// A test whose operands are constants: when it holds, the run goes to the
// target, or, when the target is not resolved yet, back to the run loop at
// `p` with the operands on the stack again (it performs the test itself).
// Returns whether the block ends here.
bool RegionCompiler::constantBranch(bool holds, std::uint32_t p, bool resolved, std::uint32_t target,
                                    std::initializer_list<Slot> operands) {
  if (!holds) return false;
  if (resolved) {
    goTo(target);
  } else {
    VStack state = vs_;
    state.entries.insert(state.entries.end(), operands.begin(), operands.end());
    cc_->jmp(exits_.at(state, p));
  }
  return true;
}

// Minus; If: branches on the comparison of the two operands.
bool RegionCompiler::emitCompareIfTest(std::uint32_t p, bool zero) {
  x86::Compiler& cc = *cc_;
  const VStack before = vs_;
  Slot b = pop();
  Slot a = pop();
  std::uint32_t target = 0;
  const bool resolved = targetOf(code_, p + 1, target);
  if (a.isConst && b.isConst) {
    // Values, not tagged words, are compared; both are small.
    return constantBranch(zero ? a.tagged == b.tagged : a.tagged < b.tagged, p, resolved, target, {a, b});
  }
  const Label exit = exits_.at(before, p);
  ensureSmall(a, exit);
  ensureSmall(b, exit);
  // A register compared with a constant k: the branch knows it below k
  // (or k), the way on at least k (the other way round when k is on the
  // left).
  Range onRange, takenRange;
  if (a.isConst != b.isConst) {
    const std::int64_t k = (a.isConst ? a.tagged : b.tagged) >> 1;
    const std::uint32_t tested = a.isConst ? b.reg.id() : a.reg.id();
    auto range = [tested](std::int64_t lo, std::int64_t hi) {
      return lo <= hi ? Range{tested, {lo, hi}} : Range{};
    };
    if (zero) {
      takenRange = range(k, k);
    } else if (b.isConst) {
      takenRange = range(Value::kSmallMin, k - 1);
      onRange = range(k, Value::kSmallMax);
    } else {
      takenRange = range(k + 1, Value::kSmallMax);
      onRange = range(Value::kSmallMin, k);
    }
  }
  prepareBranches(p + 2, resolved, target, {&a, &b}, [&] { return exit; });
  leaveCarry(p + 1, p + 2, onRange);
  if (resolved) leaveCarry(p + 1, target, takenRange);
  // An unresolved target: the run loop performs the Minus and the If.
  VStack state = vs_;
  state.entries.push_back(a);
  state.entries.push_back(b);
  const Label taken = resolved ? branchLabel(target) : exits_.at(state, p);
  InstId jcc, otherwise;
  if (b.isConst && fitsInt32(b.tagged)) {
    cc.cmp(a.reg, static_cast<std::int32_t>(b.tagged));
    jcc = zero ? x86::Inst::kIdJe : x86::Inst::kIdJl;
    otherwise = zero ? x86::Inst::kIdJne : x86::Inst::kIdJge;
  } else if (a.isConst && fitsInt32(a.tagged)) {
    cc.cmp(b.reg, static_cast<std::int32_t>(a.tagged));
    jcc = zero ? x86::Inst::kIdJe : x86::Inst::kIdJg;  // a < b when b > a
    otherwise = zero ? x86::Inst::kIdJne : x86::Inst::kIdJle;
  } else {
    cc.cmp(regOf(a), regOf(b));
    jcc = zero ? x86::Inst::kIdJe : x86::Inst::kIdJl;
    otherwise = zero ? x86::Inst::kIdJne : x86::Inst::kIdJge;
  }
  return branchOrInvert(jcc, otherwise, taken, resolved && backTo(target), p + 2);
}

// For the position `at` that the If at `p` runs on to or branches to:
// only a block of the same frame that nothing else enters and that is
// emitted after this one takes over what is known of its window (a block
// that is only a Jump would be jumped over, so it takes nothing).
//
// The block's facts hold at the test, but the shaping before it may have
// moved an entry into another register and written others: a fact goes
// with it by the register its entry is in now, and one that reads a
// register the shaping wrote over is left behind. `tested` is the range
// that the If's test gives its way to `at` (by the register it tested
// before the shaping).
void RegionCompiler::leaveCarry(std::uint32_t p, std::uint32_t at, Range tested) {
  if (at <= p || !inRegion(at) || opAt(code_, at) == Opcode::Jump || !internalTo(at)) return;
  const Block& t = blocks_.at(at);
  // A loop head whose frame goes to it from this If only: its prologue
  // makes sure of what the carry says of its window (see emitPrologue).
  const bool head = loopHead(t) && t.preds.size() == 1 && t.preds.front() == current_->start;
  // A side entry establishes only what the block's frame finds it knows.
  if ((t.head && !head) || t.side) return;
  if (!head) {
    const auto ways = ways_.find(at);
    if (ways == ways_.end() || ways->second != 1) return;
  }
  // The register (by id) that holds what `r` held at the test, if any;
  // id 0 (a constant cell's base) stays.
  auto nowId = [&](std::uint32_t r, std::uint32_t& out) {
    const auto m = shapeMoved_.find(r);
    if (r != 0 && m != shapeMoved_.end()) {
      out = m->second.id();
      return true;
    }
    out = r;
    return r == 0 || shapeWritten_.count(r) == 0;
  };
  auto nowSlot = [&](const Slot& s, Slot& out) {
    out = s;
    if (s.isConst) return true;
    const auto m = shapeMoved_.find(s.reg.id());
    if (m != shapeMoved_.end()) {
      out.reg = m->second;
      return true;
    }
    return shapeWritten_.count(s.reg.id()) == 0;
  };
  EmittedFacts f;
  f.storeLimitSet = facts_.storeLimitSet;
  for (const auto& [cell, v] : facts_.values) {
    std::uint32_t base = 0;
    Slot slot;
    if (nowId(cell.first, base) && nowSlot(v, slot)) f.values[{base, cell.second}] = slot;
  }
  for (const auto& [b, r] : facts_.readable) {
    std::uint32_t base = 0;
    if (nowId(b, base)) f.readable[base] = r;
  }
  for (const auto& [cell, x] : facts_.indexes) {
    std::uint32_t base = 0;
    if (nowId(cell.first, base) && shapeWritten_.count(x.id()) == 0) f.indexes[{base, cell.second}] = x;
  }
  for (const auto& [r, range] : facts_.ranges) {
    std::uint32_t reg = 0;
    if (nowId(r, reg)) f.ranges[reg] = range;
  }
  std::uint32_t reg = 0;
  if (tested.reg != 0 && nowId(tested.reg, reg)) {
    const auto [it, fresh] = f.ranges.try_emplace(reg, tested.range);
    if (!fresh) it->second = meet(it->second, tested.range);
  }
  std::unordered_map<std::int64_t, Slot> cells = knownCells_;
  if (head) {
    // Only what the prologue can read again from memory and the window.
    std::unordered_set<std::uint32_t> window;
    for (const Slot& w : vs_.window) window.insert(w.reg.id());
    auto inWindow = [&](std::uint32_t r) { return window.count(r) != 0; };
    for (auto it = f.values.begin(); it != f.values.end();) {
      const bool keep = inWindow(it->first.first) && (!it->second.isConst || fitsInt32(it->second.tagged));
      it = keep ? std::next(it) : f.values.erase(it);
    }
    for (auto it = f.readable.begin(); it != f.readable.end();) {
      const bool keep = it->first == 0 ? it->second.hi < (std::int64_t{1} << 28) : inWindow(it->first);
      it = keep ? std::next(it) : f.readable.erase(it);
    }
    for (auto it = f.indexes.begin(); it != f.indexes.end();) {
      it = inWindow(it->first.first) ? std::next(it) : f.indexes.erase(it);
    }
    for (auto it = f.ranges.begin(); it != f.ranges.end();) {
      it = inWindow(it->first) ? std::next(it) : f.ranges.erase(it);
    }
    for (auto it = cells.begin(); it != cells.end();) {
      const bool keep = !it->second.isConst && it->first < (std::int64_t{1} << 28);
      it = keep ? std::next(it) : cells.erase(it);
    }
  }
  // A cell's value read from the stack may be at a position that the If's
  // shaping has stored another entry at since.
  Carry carry{vs_.window, cells, f, head};
  for (auto& cell : carry.cells) cell.second.home = kNoHome;
  for (auto& value : carry.facts.values) value.second.home = kNoHome;
  if (head) {
    // The bounds and low bits that slots have from the instructions that
    // computed them are not what the prologue reads again: a loop head
    // takes the slots without them.
    auto plain = [](Slot& s) {
      s.range = kSmallRange;
      s.lowZero = 0;
    };
    for (Slot& w : carry.window) plain(w);
    for (auto& cell : carry.cells) plain(cell.second);
    for (auto& value : carry.facts.values) plain(value.second);
  }
  carries_[at] = carry;
}

// Everything is written back before the Call (rule 6).
void RegionCompiler::emitCall(std::uint32_t p) {
  x86::Compiler& cc = *cc_;
  std::uint32_t target = 0;
  if (!targetOf(code_, p, target)) {
    cc.jmp(exits_.at(vs_, p));
    return;
  }
  // Registers do not live across a call: the callee's frame (maybe this
  // one again, recursively) has the same ones.
  const std::int32_t base = vs_.realTop();
  writeBack(true);
  // A full call stack: the run loop grows it (or reports its limit).
  cc.cmp(callTop_, field(offsetof(Context, callEnd)));
  cc.jae(exits_.canonical(p));
  cc.mov(x86::dword_ptr(callTop_), p + 1);
  cc.add(callTop_, 4);
  if (inRegion(target)) {
    cc.jmp(prologueLabelFrom(target, base));
  } else {
    cc.jmp(exits_.canonical(target));
  }
}

// Everything is written back before the Return (rule 6).
void RegionCompiler::emitReturn(std::uint32_t p) {
  x86::Compiler& cc = *cc_;
  const std::int32_t base = vs_.realTop();
  writeBack(true);
  cc.cmp(callTop_, field(offsetof(Context, callBase)));
  cc.je(exits_.canonical(p));  // an empty call stack: the run loop reports it
  cc.sub(callTop_, 4);
  x86::Gp back = cc.newInt64();
  cc.mov(back.r32(), x86::dword_ptr(callTop_));
  for (const std::uint32_t point : returnPoints_) {
    cc.cmp(back.r32(), point);
    cc.je(prologueLabelFrom(point, base));
  }
  cc.jmp(exits_.atPosition(back));
}

}  // namespace quorin::tier
