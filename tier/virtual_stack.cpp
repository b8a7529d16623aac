// The virtual stack of the block being emitted, and the exits that write
// it back and hand the run to the run loop.
#include "tier/region_compiler.hpp"

namespace quorin::tier {

Slot RegionCompiler::pop() {
  if (!vs_.entries.empty()) {
    Slot s = vs_.entries.back();
    vs_.entries.pop_back();
    return s;
  }
  // The block's start checked that the stack holds this many entries.
  ++vs_.consumed;
  const std::size_t depth = static_cast<std::size_t>(vs_.consumed);
  if (depth <= inherited_.size()) return inherited_[inherited_.size() - depth];
  Slot s;
  s.reg = cc_->newInt64();
  cc_->mov(s.reg, x86::qword_ptr(sp_, -8 * vs_.consumed));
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

Label RegionCompiler::stubWith(const VStack& state, std::uint32_t pc) {
  Stub stub;
  stub.label = cc_->newLabel();
  stub.state = state;
  stub.pc = pc;
  stubs_.push_back(stub);
  return stub.label;
}

// An exit with the whole stack in memory, as at the start of a block.
Label RegionCompiler::canonicalExit(std::uint32_t pc) {
  auto it = canonical_.find(pc);
  if (it != canonical_.end()) return it->second;
  const Label l = stubWith(VStack{}, pc);
  canonical_.emplace(pc, l);
  return l;
}

void RegionCompiler::flush() {
  const std::int32_t n = static_cast<std::int32_t>(vs_.entries.size());
  for (std::int32_t i = 0; i < n; ++i) {
    const Slot& s = vs_.entries[static_cast<std::size_t>(i)];
    const x86::Mem slot = x86::qword_ptr(sp_, 8 * (i - vs_.consumed));
    if (s.isConst && fitsInt32(s.tagged)) {
      cc_->mov(slot, static_cast<std::int32_t>(s.tagged));
    } else {
      cc_->mov(slot, regOf(s));
    }
  }
  if (n != vs_.consumed) cc_->lea(sp_, x86::ptr(sp_, 8 * (n - vs_.consumed)));
  moved_ += n - vs_.consumed;
  vs_ = VStack{};
}

void RegionCompiler::emitStubs() {
  // Stubs are emitted after the code, out of the hot path. The exits
  // themselves cannot add stubs.
  for (std::size_t k = 0; k < stubs_.size(); ++k) {
    Stub stub = stubs_[k];
    cc_->bind(stub.label);
    vs_ = stub.state;
    flush();
    cc_->mov(field(offsetof(Context, sp)), sp_);
    if (stub.dynamicPc) {
      cc_->mov(x86::dword_ptr(ctx_, offsetof(Context, pc)), stub.pcReg.r32());
    } else {
      cc_->mov(x86::dword_ptr(ctx_, offsetof(Context, pc)), stub.pc);
    }
    cc_->ret();
  }
}

}  // namespace quorin::tier
