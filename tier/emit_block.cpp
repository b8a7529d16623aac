// A block's code: its instructions in turn, from the window and the facts
// it starts with.
#include "tier/region_compiler.hpp"

#include <algorithm>

namespace quorin::tier {

std::uint32_t RegionCompiler::emitInstr(std::uint32_t p, bool& ended) {
  x86::Compiler& cc = *cc_;
  ended = false;
  const Opcode op = opAt(code_, p);
  // The tier's patterns first, in the table's order.
#define QUORIN_TIER_PATTERN(name, ...)                                                  \
  if (patternRow(Pattern::name).startsWith(op)) {                                       \
    if (const PatternMatch m = match##name(p); m.end != 0 && emit##name(p, m, ended)) { \
      return m.end;                                                                     \
    }                                                                                   \
  }
#include "tier/patterns.def"
#undef QUORIN_TIER_PATTERN
  switch (op) {
    case Opcode::Push: {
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
      if (!s.isConst) ensureSmall(s, exits_.at(before, p));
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
      if (!s.isConst) ensureSmall(s, exits_.at(before, p));
      return p + 1;
    }
    case Opcode::Plus:
    case Opcode::Minus:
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
        cc.jmp(exits_.at(vs_, p));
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
  cc.jmp(exits_.at(vs_, p));
  ended = true;
  return p + 1;
}

void RegionCompiler::emitBlock(std::uint32_t start, std::uint32_t nextPlaced) {
  x86::Compiler& cc = *cc_;
  const Block& b = blocks_.at(start);
  const BlockLabels& labels = labelsOf(b);
  current_ = &b;
  // A head's prologue runs on into it, unless its frame goes back to it:
  // then the prologue comes after every block (see run), out of the way of
  // the frame's blocks.
  if (b.head && !loopHead(b)) {
    emitPrologue(b);
    if (b.checks) cc.jmp(labels.checked);
  }
  if (firstLabel(b) != labels.label) cc.bind(labels.label);
  // The checks are made where a way in does not know their outcome.
  if (b.checks) emitStackCheck(b.depth - b.below, b.depth + b.above, startExit(b));
  cc.bind(labels.checked);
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
void RegionCompiler::emitBody(const Block& b, std::vector<Slot> window, std::uint32_t nextPlaced) {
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
    s.reg = held_.cell(c);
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
      const auto [r, fresh] = facts_.readable.try_emplace(0, Interval{0, b.readableCells - 1});
      if (!fresh) r->second = {0, std::max(r->second.hi, b.readableCells - 1)};
    }
    if (carry->second.head) headCarries_.emplace(start, carry->second);
    carries_.erase(carry);
  }
  // The ranges that every way in leaves its window's entries (a side entry
  // has made sure of them).
  for (std::size_t k = 0; k < vs_.window.size() && k < b.ranges.size(); ++k) {
    Slot& s = vs_.window[k];
    const Interval& range = b.ranges[k];
    if (s.isConst || range == kSmallRange) continue;
    s.range = meet(s.range, range);
    const auto [it, fresh] = facts_.ranges.try_emplace(s.reg.id(), range);
    if (!fresh) it->second = meet(it->second, range);
  }
  applyCellBounds(b);
  std::uint32_t p = start;
  bool ended = false;
  while (p < end && !ended) p = emitInstr(p, ended);
  if (ended) return;
  // The block runs on into the next position.
  goTo(p, nextPlaced);
}

}  // namespace quorin::tier
