// The region compiler.
//
// A region is found by walking from its entry through every successor that
// the tier can compile: the next position, a resolved transfer target, and
// the return point after a Call. It is cut into blocks at transfer targets,
// return points and after every transfer. At a block's start the value
// stack is all in memory; inside the block, entries pushed or read are held
// in machine registers or as constants (a virtual stack), and they are
// written back only where the block ends or an exit leaves it. A block
// whose only way in is an If (running on from it, or its branch to a block
// further on) starts with what that If left: the entries it wrote back
// are still in their registers (or constants) with what is known of them,
// and so are the cells at constant addresses that the block before knew;
// the stack in memory holds the same entries, so nothing is loaded or
// tested again.
//
// An exit hands the run back at one position with the state that the run
// loop would have there. Two kinds:
//  - at the start of a block, where the state is the one the block was
//    entered with: every check that does not depend on a computed value
//    (stack depth, room for growth, call-stack room, the step budget) is
//    made once there;
//  - at an instruction inside a block, before it has done anything: its
//    operands are still on the virtual stack, which the exit writes back.
//
// Values in registers are tagged words (Integer shifted left by one, so
// that the low bit is 0 for a small value); a register whose low bit may be
// 1 holds an entry read from memory that has not been tested yet.
#include "tier/compiler.hpp"

#include <asmjit/x86.h>

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tier/divide.hpp"

namespace quorin::tier {
namespace {

using namespace asmjit;

bool fitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

std::int64_t taggedOf(std::int64_t small) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(small) << 1); }

// The language instruction at a position (a fused form stands at its first
// position for its first instruction; the others keep their own).
Opcode opAt(const Instr* code, std::uint32_t p) { return languageOp(code[p].op); }

bool isTransfer(Opcode op) {
  return op == Opcode::Jump || op == Opcode::IfZero || op == Opcode::IfNegative || op == Opcode::Call ||
         op == Opcode::Return;
}

// Whether the tier performs the instruction at `p` at all.
bool compilable(const Instr* code, std::uint32_t decoded, std::uint32_t p) {
  if (p >= decoded) return false;
  switch (opAt(code, p)) {
    case Opcode::Push:
      return code[p].pushValue().isSmall();
    case Opcode::Dup:
    case Opcode::Swap:
    case Opcode::Discard:
    case Opcode::Plus:
    case Opcode::Minus:
    case Opcode::Times:
    case Opcode::Divide:
    case Opcode::Modulo:
    case Opcode::Store:
    case Opcode::Retrieve:
    case Opcode::Label:
    case Opcode::Call:
    case Opcode::Jump:
    case Opcode::IfZero:
    case Opcode::IfNegative:
    case Opcode::Return:
    case Opcode::ReadChar:
      return true;
    default:
      return false;
  }
}

// The resolved target of a transfer (the position after its Label), or
// none.
bool targetOf(const Instr* code, std::uint32_t p, std::uint32_t& target) {
  if (code[p].arg == kUnresolved) return false;
  target = static_cast<std::uint32_t>(code[p].arg);
  return true;
}

struct Slot {
  bool isConst = false;
  std::int64_t tagged = 0;  // the constant, tagged
  x86::Gp reg;
  bool small = false;       // known small (constants always are)
};

struct VStack {
  std::vector<Slot> entries;  // bottom first
  std::int32_t consumed = 0;  // entries taken from memory below sp
};

struct Stub {
  Label label;
  VStack state;
  std::uint32_t pc = 0;
  bool dynamicPc = false;
  x86::Gp pcReg;
};

class ErrorFlag : public ErrorHandler {
 public:
  void handleError(Error, const char*, BaseEmitter*) override { failed = true; }
  bool failed = false;
};

class RegionCompiler {
 public:
  RegionCompiler(const Instr* code, std::uint32_t decoded, std::uint32_t entry, bool countSteps,
                 std::uint32_t maxPositions)
      : code_(code), decoded_(decoded), entry_(entry), countSteps_(countSteps), maxPositions_(maxPositions) {}

  Compiled run(CodeMemory& memory);

 private:
  void findRegion();
  void findLeaders();
  bool inRegion(std::uint32_t p) const { return region_.count(p) != 0; }
  bool leader(std::uint32_t p) const { return leaders_.count(p) != 0; }
  // The position after the block that starts at `start`, and its stack
  // needs relative to the block's entry.
  std::uint32_t blockEnd(std::uint32_t start, std::int32_t& below, std::int32_t& above) const;
  bool fusedCompare(std::uint32_t p) const;

  void emitBlock(std::uint32_t start, std::uint32_t nextEmitted);
  // Emits instruction `p`; returns the position after it (p + 1, or p + 2
  // for a compare fused with its If), with `ended` set after a transfer
  // that does not run on into the next position.
  std::uint32_t emitInstr(std::uint32_t p, bool& ended);

  // The virtual stack.
  Slot pop();
  void push(const Slot& s) { vs_.entries.push_back(s); }
  x86::Gp regOf(const Slot& s);
  void ensureSmall(Slot& s, const Label& exit);
  void flush();
  Label stubHere(std::uint32_t pc) { return stubWith(vs_, pc); }
  Label stubWith(const VStack& state, std::uint32_t pc);
  Label canonicalExit(std::uint32_t pc);
  void emitStubs();
  Label blockLabel(std::uint32_t target) const;
  void jumpTo(std::uint32_t target);
  void branchTo(InstId jcc, bool resolved, std::uint32_t target, const Label& unresolvedExit);

  // Instruction bodies.
  void emitArith(Opcode op, std::uint32_t p);
  void emitDivideConst(Opcode op, const Slot& a, std::int64_t d, const Label& exit);
  void emitDivideVar(Opcode op, Slot& a, Slot& b, const Label& exit);
  void emitStore(std::uint32_t p);
  void emitRetrieve(std::uint32_t p);
  void emitReadChar(std::uint32_t p);
  // The cell that a store at `a` writes, once the checks that it is a flat
  // cell holding a small value have passed (or exited to `exit`).
  x86::Mem storedCell(const Slot& a, const Label& exit, std::int64_t& constantIndex, x86::Gp& index);
  void afterStore(const Slot& v, std::int64_t constantIndex, const x86::Gp& index);
  void emitIf(std::uint32_t p, bool zero);
  void emitCompareIf(std::uint32_t p, bool zero);
  void emitCall(std::uint32_t p);
  void emitReturn(std::uint32_t p);

  x86::Mem field(std::size_t offset) const { return x86::qword_ptr(ctx_, static_cast<std::int32_t>(offset)); }
  x86::Mem cellAt(const x86::Gp& index) const { return x86::qword_ptr(cells_, index, 3); }

  const Instr* code_;
  std::uint32_t decoded_;
  std::uint32_t entry_;
  bool countSteps_;
  std::uint32_t maxPositions_;

  std::vector<std::uint32_t> order_;  // region positions, ascending
  std::unordered_set<std::uint32_t> region_;
  std::unordered_set<std::uint32_t> leaders_;
  std::vector<std::uint32_t> returnPoints_;
  // The ways into each position: running on from the one before, each
  // transfer to it; the entry and return points count as many.
  std::unordered_map<std::uint32_t, std::uint32_t> ways_;
  bool incomplete_ = false;

  x86::Compiler* cc_ = nullptr;
  x86::Gp ctx_, sp_, cells_;
  std::unordered_map<std::uint32_t, Label> labels_;
  // Each block's stack needs from its start, and the label after its
  // checks: a jump from a block whose own checks already cover the target's
  // goes there.
  struct Needs {
    std::int32_t below, above;
  };
  std::unordered_map<std::uint32_t, Needs> needs_;
  std::unordered_map<std::uint32_t, Label> checked_;
  Needs current_{0, 0};       // the block being emitted
  // The cells at constant addresses whose small values the block has read
  // or written: read again, they are not loaded again. A store at a
  // computed address forgets them all.
  std::unordered_map<std::int64_t, Slot> knownCells_;
  // What an If leaves for a block that it is the only way into: the
  // entries it wrote back (bottom first, the top at sp - 8) and the known
  // cells, by the block's start.
  struct Carry {
    std::vector<Slot> entries;
    std::unordered_map<std::int64_t, Slot> cells;
  };
  void leaveCarry(std::uint32_t p, std::uint32_t at, const std::vector<Slot>& entries);
  std::unordered_map<std::uint32_t, Carry> carries_;
  // The entries the block took over from the one before, by depth below
  // its starting sp (1 is the top).
  std::vector<Slot> inherited_;
  std::int32_t moved_ = 0;    // how far its last flush moved sp, in entries
  std::vector<Stub> stubs_;
  std::unordered_map<std::uint32_t, Label> canonical_;
  VStack vs_;
};

void RegionCompiler::findRegion() {
  std::vector<std::uint32_t> work{entry_};
  while (!work.empty() && order_.size() < maxPositions_) {
    const std::uint32_t p = work.back();
    work.pop_back();
    if (p >= decoded_) incomplete_ = true;
    if (inRegion(p) || !compilable(code_, decoded_, p)) continue;
    region_.insert(p);
    order_.push_back(p);
    const Opcode op = opAt(code_, p);
    std::uint32_t target;
    switch (op) {
      case Opcode::Jump:
        if (targetOf(code_, p, target)) work.push_back(target);
        else incomplete_ = true;
        break;
      case Opcode::IfZero:
      case Opcode::IfNegative:
      case Opcode::Call:
        if (targetOf(code_, p, target)) work.push_back(target);
        else incomplete_ = true;
        work.push_back(p + 1);
        break;
      case Opcode::Return:
        break;
      default:
        work.push_back(p + 1);
        break;
    }
  }
  std::sort(order_.begin(), order_.end());
}

void RegionCompiler::findLeaders() {
  leaders_.insert(entry_);
  ways_[entry_] += 2;
  for (const std::uint32_t p : order_) {
    const Opcode op = opAt(code_, p);
    std::uint32_t target;
    if ((op == Opcode::Jump || op == Opcode::IfZero || op == Opcode::IfNegative || op == Opcode::Call) &&
        targetOf(code_, p, target)) {
      ++ways_[target];
      if (inRegion(target)) leaders_.insert(target);
    }
    if (op == Opcode::Call) ways_[p + 1] += 2;
    if (op != Opcode::Jump && op != Opcode::Call && op != Opcode::Return) ++ways_[p + 1];
    if (op == Opcode::Call && inRegion(p + 1)) returnPoints_.push_back(p + 1);
    if (isTransfer(op) && inRegion(p + 1)) leaders_.insert(p + 1);
    if (p == 0 || !inRegion(p - 1)) leaders_.insert(p);
  }
}

// A Minus whose result only an If at the next position tests: the If
// branches on the comparison of the operands, and the difference, which
// the If would drop, is never formed (nor checked for overflow).
bool RegionCompiler::fusedCompare(std::uint32_t p) const {
  if (opAt(code_, p) != Opcode::Minus || !inRegion(p + 1) || leader(p + 1)) return false;
  const Opcode next = opAt(code_, p + 1);
  return next == Opcode::IfZero || next == Opcode::IfNegative;
}

std::uint32_t RegionCompiler::blockEnd(std::uint32_t start, std::int32_t& below, std::int32_t& above) const {
  std::int32_t depth = 0;
  below = 0;
  above = 0;
  std::uint32_t p = start;
  for (;;) {
    const Opcode op = opAt(code_, p);
    const auto& i = info(op);
    below = std::max(below, static_cast<std::int32_t>(i.values) - depth);
    switch (op) {
      case Opcode::Push:
        ++depth;
        break;
      case Opcode::Dup:
        ++depth;
        break;
      case Opcode::Discard:
      case Opcode::Plus:
      case Opcode::Minus:
      case Opcode::Times:
      case Opcode::Divide:
      case Opcode::Modulo:
      case Opcode::IfZero:
      case Opcode::IfNegative:
      case Opcode::ReadChar:
        --depth;
        break;
      case Opcode::Store:
        depth -= 2;
        break;
      default:
        break;
    }
    above = std::max(above, depth);
    ++p;
    if (isTransfer(op) || !inRegion(p) || leader(p)) return p;
  }
}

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

void RegionCompiler::emitArith(Opcode op, std::uint32_t p) {
  const VStack before = vs_;
  Slot b = pop();
  Slot a = pop();
  const Label exit = stubWith(before, p);
  if (a.isConst && b.isConst) {
    // Both known at compile time: the result is too, unless it leaves the
    // small range or divides by zero, when the run loop does it.
    const std::int64_t l = a.tagged >> 1, r = b.tagged >> 1;
    std::int64_t out = 0;
    bool ok = true;
    switch (op) {
      case Opcode::Plus: ok = !__builtin_add_overflow(l, r, &out); break;
      case Opcode::Minus: ok = !__builtin_sub_overflow(l, r, &out); break;
      case Opcode::Times: ok = !__builtin_mul_overflow(l, r, &out); break;
      case Opcode::Divide:
      case Opcode::Modulo:
        if (r == 0) {
          ok = false;
        } else if (op == Opcode::Divide) {
          out = l / r;
          if ((l % r != 0) && ((l ^ r) < 0)) --out;
        } else {
          out = l % r;
          if (out != 0 && ((out ^ r) < 0)) out += r;
        }
        break;
      default: ok = false; break;
    }
    if (!ok || !Value::fitsSmall(out)) {
      cc_->jmp(exit);
      push(a);  // unreachable after the jump; keeps the stack shape
      return;
    }
    Slot s;
    s.isConst = true;
    s.tagged = taggedOf(out);
    s.small = true;
    push(s);
    return;
  }
  ensureSmall(a, exit);
  ensureSmall(b, exit);
  Slot out;
  out.small = true;
  out.reg = cc_->newInt64();
  switch (op) {
    case Opcode::Plus:
      if (b.isConst && fitsInt32(b.tagged)) {
        cc_->mov(out.reg, a.reg);
        cc_->add(out.reg, static_cast<std::int32_t>(b.tagged));
      } else if (a.isConst && fitsInt32(a.tagged)) {
        cc_->mov(out.reg, b.reg);
        cc_->add(out.reg, static_cast<std::int32_t>(a.tagged));
      } else {
        cc_->mov(out.reg, regOf(a));
        cc_->add(out.reg, regOf(b));
      }
      cc_->jo(exit);
      break;
    case Opcode::Minus:
      if (b.isConst && fitsInt32(b.tagged)) {
        cc_->mov(out.reg, a.reg);
        cc_->sub(out.reg, static_cast<std::int32_t>(b.tagged));
      } else {
        cc_->mov(out.reg, regOf(a));
        cc_->sub(out.reg, regOf(b));
      }
      cc_->jo(exit);
      break;
    case Opcode::Times: {
      // The product of an untagged and a tagged operand is tagged.
      if (b.isConst && fitsInt32(b.tagged >> 1)) {
        cc_->imul(out.reg, a.reg, static_cast<std::int32_t>(b.tagged >> 1));
      } else if (a.isConst && fitsInt32(a.tagged >> 1)) {
        cc_->imul(out.reg, b.reg, static_cast<std::int32_t>(a.tagged >> 1));
      } else {
        cc_->mov(out.reg, regOf(a));
        cc_->sar(out.reg, 1);
        cc_->imul(out.reg, regOf(b));
      }
      cc_->jo(exit);
      break;
    }
    case Opcode::Divide:
    case Opcode::Modulo:
      if (b.isConst) {
        emitDivideConst(op, a, b.tagged >> 1, exit);
      } else {
        emitDivideVar(op, a, b, exit);
      }
      return;
    default:
      break;
  }
  push(out);
}

// Floor division and its remainder by a constant d, on a small (known
// tagged) operand. Pushes the result.
void RegionCompiler::emitDivideConst(Opcode op, const Slot& a, std::int64_t d, const Label& exit) {
  x86::Compiler& cc = *cc_;
  const bool divide = op == Opcode::Divide;
  Slot out;
  out.small = true;
  if (d == 0) {
    // The quotient is the division failure: the run loop remembers it.
    cc.jmp(exit);
    push(a);
    return;
  }
  if (d == 1 || d == -1) {
    if (!divide) {
      out.isConst = true;
      out.tagged = 0;
      push(out);
      return;
    }
    if (d == 1) {
      push(a);
      return;
    }
    out.reg = cc.newInt64();
    cc.mov(out.reg, a.reg);
    cc.neg(out.reg);
    cc.jo(exit);  // -(-2^62) is not small
    push(out);
    return;
  }
  const std::uint64_t magnitude = d < 0 ? 0 - static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
  out.reg = cc.newInt64();
  if (isPowerOfTwo(magnitude) && d > 0) {
    const unsigned s = log2Exact(magnitude);
    cc.mov(out.reg, a.reg);
    if (divide) {
      // floor(x / 2^s) is the arithmetic shift; tagged, the bit shifted
      // into the tag position is cleared.
      cc.sar(out.reg, s);
      cc.and_(out.reg, -2);
    } else {
      // The remainder by a positive power of two is the low bits.
      const std::int64_t mask = taggedOf(d - 1);
      if (fitsInt32(mask)) {
        cc.and_(out.reg, static_cast<std::int32_t>(mask));
      } else {
        x86::Gp m = cc.newInt64();
        cc.mov(m, mask);
        cc.and_(out.reg, m);
      }
    }
    push(out);
    return;
  }
  // n = x, or -x for a negative divisor (floor(x / d) = floor(-x / -d)),
  // fits a word since x is small.
  x86::Gp x = cc.newInt64();
  cc.mov(x, a.reg);
  cc.sar(x, 1);
  x86::Gp n = cc.newInt64();
  cc.mov(n, x);
  if (d < 0) cc.neg(n);
  x86::Gp q = cc.newInt64();
  if (isPowerOfTwo(magnitude)) {
    cc.mov(q, n);
    cc.sar(q, log2Exact(magnitude));
  } else {
    // floor(n / m) = sign ^ floor((n ^ sign) / m), where sign is 0 or -1:
    // for a negative n, n ^ sign = -n - 1 is not negative.
    const Reciprocal rec = reciprocal(magnitude);
    x86::Gp sign = cc.newInt64();
    cc.mov(sign, n);
    cc.sar(sign, 63);
    x86::Gp t = cc.newInt64();
    cc.mov(t, n);
    cc.xor_(t, sign);
    x86::Gp hi = cc.newInt64();
    x86::Gp lo = cc.newInt64();
    cc.mov(lo, rec.multiplier);
    cc.mul(hi, lo, t);
    if (rec.shift > 0) cc.shr(hi, rec.shift);
    cc.mov(q, hi);
    cc.xor_(q, sign);
  }
  if (divide) {
    cc.lea(out.reg, x86::ptr(q, q));
  } else {
    // x - q * d, tagged.
    x86::Gp prod = cc.newInt64();
    if (fitsInt32(d)) {
      cc.imul(prod, q, static_cast<std::int32_t>(d));
    } else {
      cc.mov(prod, d);
      cc.imul(prod, q);
    }
    cc.mov(out.reg, x);
    cc.sub(out.reg, prod);
    cc.add(out.reg, out.reg);
  }
  push(out);
}

// Floor division and its remainder by a register: the hardware division,
// then the quotient rounded down where the truncated remainder has the
// other sign from the divisor.
void RegionCompiler::emitDivideVar(Opcode op, Slot& a, Slot& b, const Label& exit) {
  x86::Compiler& cc = *cc_;
  x86::Gp divisorTagged = regOf(b);
  // Division by zero is the run loop's (a remembered failure), and so is
  // -1, whose one overflowing case (-2^62) is not worth a test here.
  cc.test(divisorTagged, divisorTagged);
  cc.jz(exit);
  cc.cmp(divisorTagged, -2);
  cc.je(exit);
  x86::Gp y = cc.newInt64();
  cc.mov(y, divisorTagged);
  cc.sar(y, 1);
  x86::Gp quotient = cc.newInt64();
  x86::Gp remainder = cc.newInt64();
  cc.mov(quotient, regOf(a));
  cc.sar(quotient, 1);
  cc.cqo(remainder, quotient);
  cc.idiv(remainder, quotient, y);
  const Label done = cc.newLabel();
  cc.test(remainder, remainder);
  cc.jz(done);
  x86::Gp signs = cc.newInt64();
  cc.mov(signs, remainder);
  cc.xor_(signs, y);
  cc.jns(done);
  cc.dec(quotient);
  cc.add(remainder, y);
  cc.bind(done);
  Slot out;
  out.small = true;
  out.reg = cc.newInt64();
  const x86::Gp& result = op == Opcode::Divide ? quotient : remainder;
  cc.lea(out.reg, x86::ptr(result, result));
  push(out);
}

// Store: [.. address value] -> [..], for a small value at a small address
// inside the flat array whose cell holds a small value (no references to
// move). A store at or past the readable length makes it the new length.
void RegionCompiler::emitStore(std::uint32_t p) {
  const VStack before = vs_;
  Slot v = pop();
  Slot a = pop();
  const Label exit = stubWith(before, p);
  if (a.isConst && (a.tagged >> 1) < 0) {
    cc_->jmp(exit);
    return;
  }
  std::int64_t constantIndex = -1;
  x86::Gp index;
  if (!v.isConst) ensureSmall(v, exit);
  const x86::Mem cell = storedCell(a, exit, constantIndex, index);
  if (v.isConst && fitsInt32(v.tagged)) {
    cc_->mov(cell, static_cast<std::int32_t>(v.tagged));
  } else {
    cc_->mov(cell, regOf(v));
  }
  v.small = true;
  afterStore(v, constantIndex, index);
}

x86::Mem RegionCompiler::storedCell(const Slot& a, const Label& exit, std::int64_t& constantIndex, x86::Gp& index) {
  x86::Compiler& cc = *cc_;
  const std::int64_t idx = a.tagged >> 1;
  // A constant address inside the first 2^28 cells is a displacement.
  const bool constant = a.isConst && idx < (std::int64_t{1} << 28);
  x86::Mem cell;
  if (constant) {
    constantIndex = idx;
    cc.cmp(field(offsetof(Context, storeLimit)), static_cast<std::int32_t>(idx));
    cc.jbe(exit);
    cell = x86::qword_ptr(cells_, static_cast<std::int32_t>(8 * idx));
  } else {
    constantIndex = -1;
    index = cc.newInt64();
    if (a.isConst) {
      cc.mov(index, idx);
    } else {
      Slot address = a;
      ensureSmall(address, exit);
      cc.mov(index, address.reg);
      cc.sar(index, 1);
    }
    cc.cmp(index, field(offsetof(Context, storeLimit)));
    cc.jae(exit);
    cell = cellAt(index);
  }
  if (!(constant && knownCells_.count(idx) != 0)) {
    // The cell's old value needs no reference dropped: it is small.
    x86::Gp old = cc.newInt64();
    cc.mov(old, cell);
    cc.test(old, 1);
    cc.jnz(exit);
  }
  return cell;
}

// A store at or past the readable length makes it the new readable and
// logical length.
void RegionCompiler::afterStore(const Slot& v, std::int64_t constantIndex, const x86::Gp& index) {
  x86::Compiler& cc = *cc_;
  const Label inside = cc.newLabel();
  x86::Gp length = cc.newInt64();
  if (constantIndex >= 0) {
    cc.cmp(field(offsetof(Context, readable)), static_cast<std::int32_t>(constantIndex));
    cc.ja(inside);
    cc.mov(length, constantIndex + 1);
  } else {
    cc.cmp(index, field(offsetof(Context, readable)));
    cc.jb(inside);
    cc.lea(length, x86::ptr(index, 1));
  }
  cc.mov(field(offsetof(Context, readable)), length);
  cc.mov(field(offsetof(Context, length)), length);
  cc.bind(inside);
  if (constantIndex >= 0) {
    knownCells_[constantIndex] = v;
  } else {
    knownCells_.clear();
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
  const Label exit = stubWith(before, p);
  if (a.isConst && (a.tagged >> 1) < 0) {
    cc.jmp(exit);
    return;
  }
  std::int64_t constantIndex = -1;
  x86::Gp index;
  const x86::Mem cell = storedCell(a, exit, constantIndex, index);
  x86::Gp next = cc.newIntPtr();
  cc.mov(next, field(offsetof(Context, inputNext)));
  cc.cmp(next, field(offsetof(Context, inputEnd)));
  cc.jae(exit);
  Slot v;
  v.small = true;
  v.reg = cc.newInt64();
  cc.movzx(v.reg.r32(), x86::byte_ptr(next));
  cc.add(v.reg, v.reg);
  cc.inc(next);
  cc.mov(field(offsetof(Context, inputNext)), next);
  cc.mov(cell, v.reg);
  afterStore(v, constantIndex, index);
}

// Retrieve: [.. address] -> [.. memory[address]], for a small address
// below the readable length whose cell holds a small value.
void RegionCompiler::emitRetrieve(std::uint32_t p) {
  x86::Compiler& cc = *cc_;
  const VStack before = vs_;
  Slot a = pop();
  const Label exit = stubWith(before, p);
  const std::int64_t idx = a.tagged >> 1;
  if (a.isConst && idx < 0) {
    cc.jmp(exit);
    push(a);
    return;
  }
  const bool constant = a.isConst && idx < (std::int64_t{1} << 28);
  if (constant) {
    // Read or written before in this block: the value is known.
    auto known = knownCells_.find(idx);
    if (known != knownCells_.end()) {
      push(known->second);
      return;
    }
  }
  Slot out;
  out.reg = cc.newInt64();
  if (constant) {
    cc.cmp(field(offsetof(Context, readable)), static_cast<std::int32_t>(idx));
    cc.jbe(exit);
    cc.mov(out.reg, x86::qword_ptr(cells_, static_cast<std::int32_t>(8 * idx)));
  } else {
    x86::Gp index = cc.newInt64();
    if (a.isConst) {
      cc.mov(index, idx);
    } else {
      ensureSmall(a, exit);
      cc.mov(index, a.reg);
      cc.sar(index, 1);
    }
    cc.cmp(index, field(offsetof(Context, readable)));
    cc.jae(exit);
    cc.mov(out.reg, cellAt(index));
  }
  cc.test(out.reg, 1);
  cc.jnz(exit);
  out.small = true;
  if (constant) knownCells_[idx] = out;
  push(out);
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

}  // namespace

Compiled compileRegion(const Instr* code, std::uint32_t decoded, std::uint32_t entry, bool countSteps,
                       CodeMemory& memory, std::uint32_t maxPositions) {
  RegionCompiler compiler(code, decoded, entry, countSteps, maxPositions);
  return compiler.run(memory);
}

}  // namespace quorin::tier
