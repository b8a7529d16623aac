// The exits of a region's code, and the undoing of sums done in place
// that goes before some of them.
#include "tier/exits.hpp"

#include <cstddef>
#include <utility>

#include "tier/tier.hpp"

namespace quorin::tier {

// Sizes `starts_` so that `atStart` can index it directly by block; new entries are invalid
// labels, which it reads as no exit made yet.
void Exits::begin(x86::Compiler& cc, std::size_t blocks) {
  cc_ = &cc;
  starts_.resize(blocks);
}

Label Exits::add(Stub stub) {
  stub.label = cc_->newLabel();
  stubs_.push_back(std::move(stub));
  // `stub` has been moved from by now, so the label is read back from the stored element.
  return stubs_.back().label;
}

// An exit leaves the run loop's state at `pc` (tier/README.md, rule 1).
Label Exits::at(const VStack& state, std::uint32_t pc) {
  Stub stub;
  // The state is copied, so the emitter can go on changing its own stack before `emit` writes this
  // one back.
  stub.state = state;
  stub.pc = pc;
  return add(std::move(stub));
}

Label Exits::canonical(std::uint32_t pc) {
  auto it = canonical_.find(pc);
  if (it != canonical_.end()) return it->second;
  const Label l = at(VStack{}, pc);
  canonical_.emplace(pc, l);
  return l;
}

Label Exits::atPosition(const x86::Gp& pc) {
  Stub stub;
  stub.dynamicPc = true;
  stub.pcReg = pc;
  return add(std::move(stub));
}

// `pc` stays 0 here and is never stored, since `emit` jumps to `resume` before it gets to the
// position.
Label Exits::into(const VStack& state, const Label& resume, std::int32_t below) {
  Stub stub;
  stub.state = state;
  stub.resume = resume;
  stub.below = below;
  return add(std::move(stub));
}

Label Exits::undoing(const x86::Gp& reg, const Slot& operand, bool subtract, const Label& exit) {
  Undo undo;
  undo.label = cc_->newLabel();
  undo.exit = exit;
  undo.reg = reg;
  undo.operand = operand;
  undo.subtract = subtract;
  undos_.push_back(undo);
  return undo.label;
}

void Exits::emit(const ExitRegisters& regs, const std::function<void(const VStack&, std::int32_t)>& writeBack) {
  x86::Compiler& cc = *cc_;
  for (const Undo& u : undos_) {
    cc.bind(u.label);
    if (u.operand.isConst) {
      cc.add(u.reg, static_cast<std::int32_t>(u.operand.tagged));
    } else if (u.subtract) {
      cc.sub(u.reg, u.operand.reg);
    } else {
      cc.add(u.reg, u.operand.reg);
    }
    // Several undos may share one exit: each mends its own register, then joins the exit's common
    // code.
    cc.jmp(u.exit);
  }
  // Writing an exit's state back asks for no exit of its own.
  auto field = [&](std::size_t offset) { return x86::qword_ptr(regs.ctx, static_cast<std::int32_t>(offset)); };
  for (std::size_t k = 0; k < stubs_.size(); ++k) {
    const Stub stub = stubs_[k];
    cc.bind(stub.label);
    // Has to come before the store of `sp` below, because it moves that register to its final
    // place.
    writeBack(stub.state, stub.below);
    if (stub.resume.isValid()) {
      // The run stays in compiled code, so `sp`, `callTop` and `input` remain in their registers
      // and the Context is not updated.
      cc.jmp(stub.resume);
      continue;
    }
    cc.mov(field(offsetof(Context, sp)), regs.sp);
    if (regs.callTop.isValid()) cc.mov(field(offsetof(Context, callTop)), regs.callTop);
    if (regs.input.isValid()) cc.mov(field(offsetof(Context, inputNext)), regs.input);
    if (stub.dynamicPc) {
      cc.mov(x86::dword_ptr(regs.ctx, offsetof(Context, pc)), stub.pcReg.r32());
    } else {
      cc.mov(x86::dword_ptr(regs.ctx, offsetof(Context, pc)), stub.pc);
    }
    cc.ret();
  }
}

}  // namespace quorin::tier
