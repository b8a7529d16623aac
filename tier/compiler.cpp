// The region compiler: each block's instructions in turn, then the whole
// region through asmjit into code memory.
#include "tier/region_compiler.hpp"

namespace quorin::tier {

std::uint32_t RegionCompiler::emitInstr(std::uint32_t p, bool& ended) {
  x86::Compiler& cc = *cc_;
  ended = false;
  const Opcode op = opAt(code_, p);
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
    case Opcode::Times:
    case Opcode::Divide:
    case Opcode::Modulo:
      emitArith(op, p);
      return p + 1;
    case Opcode::Minus:
      if (fusedCompare(p)) {
        emitCompareIf(p, opAt(code_, p + 1) == Opcode::IfZero);
        return p + 2;
      }
      emitArith(op, p);
      return p + 1;
    case Opcode::Store:
      emitStore(p);
      return p + 1;
    case Opcode::Retrieve:
      emitRetrieve(p);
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
      flush();
      std::uint32_t target = 0;
      if (targetOf(code_, p, target)) {
        jumpTo(target);
      } else {
        cc.jmp(canonicalExit(p));
      }
      ended = true;
      return p + 1;
    }
    case Opcode::IfZero:
    case Opcode::IfNegative:
      // The block ends here and runs on into the next position when the
      // test fails.
      emitIf(p, op == Opcode::IfZero);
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
  flush();
  cc.jmp(canonicalExit(p));
  ended = true;
  return p + 1;
}

void RegionCompiler::emitBlock(std::uint32_t start, std::uint32_t nextEmitted) {
  x86::Compiler& cc = *cc_;
  cc.bind(labels_.at(start));
  std::int32_t below = 0, above = 0;
  const std::uint32_t end = blockEnd(start, below, above);
  auto atStart = [&] { return canonicalExit(start); };
  if (below > 0) {
    x86::Gp t = cc.newIntPtr();
    cc.lea(t, x86::ptr(sp_, -8 * below));
    cc.cmp(t, field(offsetof(Context, stackBase)));
    cc.jb(atStart());
  }
  if (above > 0) {
    x86::Gp t = cc.newIntPtr();
    cc.lea(t, x86::ptr(sp_, 8 * above));
    cc.cmp(t, field(offsetof(Context, stackEnd)));
    cc.ja(atStart());
  }
  cc.bind(checked_.at(start));
  // The step budget is taken on every pass, also by jumps past the checks.
  if (countSteps_) {
    x86::Gp steps = cc.newInt64();
    cc.mov(steps, field(offsetof(Context, steps)));
    cc.cmp(steps, static_cast<std::int32_t>(end - start));
    cc.jbe(atStart());
    cc.sub(steps, static_cast<std::int32_t>(end - start));
    cc.mov(field(offsetof(Context, steps)), steps);
  }
  current_ = Needs{below, above};
  moved_ = 0;
  knownCells_.clear();
  inherited_.clear();
  const auto carry = carries_.find(start);
  if (carry != carries_.end()) {
    inherited_ = carry->second.entries;
    knownCells_ = carry->second.cells;
    carries_.erase(carry);
  }
  vs_ = VStack{};
  std::uint32_t p = start;
  bool ended = false;
  while (p < end && !ended) p = emitInstr(p, ended);
  if (ended) return;
  // The block runs on into the next position.
  flush();
  if (inRegion(p)) {
    const Label next = blockLabel(p);
    if (p != nextEmitted || next != labels_.at(p)) cc.jmp(next);
  } else {
    cc.jmp(canonicalExit(p));
  }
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
  std::vector<std::uint32_t> blocks;
  for (const std::uint32_t p : order_) {
    if (leader(p)) {
      labels_.emplace(p, cc.newLabel());
      checked_.emplace(p, cc.newLabel());
      Needs n{0, 0};
      (void)blockEnd(p, n.below, n.above);
      needs_.emplace(p, n);
      blocks.push_back(p);
    }
  }
  cc.jmp(labels_.at(entry_));
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    emitBlock(blocks[k], k + 1 < blocks.size() ? blocks[k + 1] : UINT32_MAX);
  }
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

Compiled compileRegion(const Instr* code, std::uint32_t decoded, std::uint32_t entry, bool countSteps,
                       CodeMemory& memory, std::uint32_t maxPositions) {
  RegionCompiler compiler(code, decoded, entry, countSteps, maxPositions);
  return compiler.run(memory);
}

}  // namespace quorin::tier
