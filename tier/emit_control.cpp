// Transfers: jumps between blocks, If (and a Minus fused with it), Call
// and Return.
#include "tier/region_compiler.hpp"

namespace quorin::tier {

// The label to jump to for a block in the region, with the stack flushed:
// past the block's checks when the current block's checks cover them (the
// stack bounds do not change while compiled code runs). Only a block's
// start can be a target, and a Jump's target is one.
Label RegionCompiler::blockLabel(std::uint32_t target) const {
  // A block that is only a resolved Jump within the region is jumped over.
  for (int hops = 0; hops < 8 && opAt(code_, target) == Opcode::Jump; ++hops) {
    std::uint32_t next;
    if (!targetOf(code_, target, next) || !inRegion(next)) break;
    target = next;
  }
  const Needs& t = needs_.at(target);
  if (moved_ - t.below >= -current_.below && moved_ + t.above <= current_.above) return checked_.at(target);
  return labels_.at(target);
}

void RegionCompiler::jumpTo(std::uint32_t target) {
  if (inRegion(target)) {
    cc_->jmp(blockLabel(target));
  } else {
    cc_->jmp(canonicalExit(target));
  }
}

// A conditional branch of a transfer, with the virtual stack flushed.
void RegionCompiler::branchTo(InstId jcc, bool resolved, std::uint32_t target, const Label& unresolvedExit) {
  Label to = !resolved ? unresolvedExit : inRegion(target) ? blockLabel(target) : canonicalExit(target);
  cc_->emit(jcc, to);
}

void RegionCompiler::emitIf(std::uint32_t p, bool zero) {
  x86::Compiler& cc = *cc_;
  const VStack before = vs_;
  Slot v = pop();
  std::uint32_t target = 0;
  const bool resolved = targetOf(code_, p, target);
  if (v.isConst) {
    const bool holds = zero ? v.tagged == 0 : v.tagged < 0;
    flush();
    if (holds) {
      if (resolved) {
        jumpTo(target);
      } else {
        // The run loop resolves the target: it performs the If again.
        VStack state;
        state.entries.push_back(v);
        cc.jmp(stubWith(state, p));
      }
    }
    return;
  }
  ensureSmall(v, stubWith(before, p));
  const std::vector<Slot> left = vs_.entries;
  flush();
  leaveCarry(p, p + 1, left);
  if (resolved) leaveCarry(p, target, left);
  VStack state;
  state.entries.push_back(v);
  const Label unresolved = resolved ? Label() : stubWith(state, p);
  cc.test(v.reg, v.reg);
  branchTo(zero ? x86::Inst::kIdJz : x86::Inst::kIdJs, resolved, target, unresolved);
}

// Minus; If: branches on the comparison of the two operands.
void RegionCompiler::emitCompareIf(std::uint32_t p, bool zero) {
  x86::Compiler& cc = *cc_;
  const VStack before = vs_;
  Slot b = pop();
  Slot a = pop();
  std::uint32_t target = 0;
  const bool resolved = targetOf(code_, p + 1, target);
  if (a.isConst && b.isConst) {
    // Values, not tagged words, are compared; both are small.
    const bool holds = zero ? a.tagged == b.tagged : a.tagged < b.tagged;
    flush();
    if (holds) {
      if (resolved) {
        jumpTo(target);
      } else {
        VStack state;
        state.entries.push_back(a);
        state.entries.push_back(b);
        cc.jmp(stubWith(state, p));
      }
    }
    return;
  }
  const Label exit = stubWith(before, p);
  ensureSmall(a, exit);
  ensureSmall(b, exit);
  const std::vector<Slot> left = vs_.entries;
  flush();
  leaveCarry(p + 1, p + 2, left);
  if (resolved) leaveCarry(p + 1, target, left);
  VStack state;
  state.entries.push_back(a);
  state.entries.push_back(b);
  // An unresolved target: the run loop performs the Minus and the If.
  const Label unresolved = resolved ? Label() : stubWith(state, p);
  InstId jcc;
  if (b.isConst && fitsInt32(b.tagged)) {
    cc.cmp(a.reg, static_cast<std::int32_t>(b.tagged));
    jcc = zero ? x86::Inst::kIdJe : x86::Inst::kIdJl;
  } else if (a.isConst && fitsInt32(a.tagged)) {
    cc.cmp(b.reg, static_cast<std::int32_t>(a.tagged));
    jcc = zero ? x86::Inst::kIdJe : x86::Inst::kIdJg;  // a < b when b > a
  } else {
    cc.cmp(regOf(a), regOf(b));
    jcc = zero ? x86::Inst::kIdJe : x86::Inst::kIdJl;
  }
  branchTo(jcc, resolved, target, unresolved);
}

// For the position `at` that the If at `p` runs on to or branches to:
// only a block that nothing else enters and that is emitted after this one
// takes over its registers (a block that is only a Jump would be jumped
// over, so it takes none).
void RegionCompiler::leaveCarry(std::uint32_t p, std::uint32_t at, const std::vector<Slot>& entries) {
  if (at <= p || !inRegion(at) || opAt(code_, at) == Opcode::Jump) return;
  const auto ways = ways_.find(at);
  if (ways == ways_.end() || ways->second != 1) return;
  carries_[at] = Carry{entries, knownCells_};
}

void RegionCompiler::emitCall(std::uint32_t p) {
  x86::Compiler& cc = *cc_;
  flush();
  std::uint32_t target = 0;
  if (!targetOf(code_, p, target)) {
    cc.jmp(canonicalExit(p));
    return;
  }
  // A full call stack: the run loop grows it (or reports its limit).
  x86::Gp top = cc.newIntPtr();
  cc.mov(top, field(offsetof(Context, callTop)));
  cc.cmp(top, field(offsetof(Context, callEnd)));
  cc.jae(canonicalExit(p));
  cc.mov(x86::dword_ptr(top), p + 1);
  cc.add(top, 4);
  cc.mov(field(offsetof(Context, callTop)), top);
  jumpTo(target);
}

void RegionCompiler::emitReturn(std::uint32_t p) {
  x86::Compiler& cc = *cc_;
  flush();
  x86::Gp top = cc.newIntPtr();
  cc.mov(top, field(offsetof(Context, callTop)));
  cc.cmp(top, field(offsetof(Context, callBase)));
  cc.je(canonicalExit(p));  // an empty call stack: the run loop reports it
  cc.sub(top, 4);
  cc.mov(field(offsetof(Context, callTop)), top);
  x86::Gp back = cc.newInt64();
  cc.mov(back.r32(), x86::dword_ptr(top));
  for (const std::uint32_t point : returnPoints_) {
    cc.cmp(back.r32(), point);
    cc.je(blockLabel(point));
  }
  Stub stub;
  stub.label = cc.newLabel();
  stub.dynamicPc = true;
  stub.pcReg = back;
  stubs_.push_back(stub);
  cc.jmp(stub.label);
}

}  // namespace quorin::tier
