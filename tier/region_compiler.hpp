#pragma once
// The region compiler, shared by its parts (region_shape, virtual_stack,
// emit_arith, emit_heap, emit_control, emit_output, compiler).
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
#include <asmjit/x86.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tier/compiler.hpp"

namespace quorin::tier {

using namespace asmjit;

inline bool fitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

inline std::int64_t taggedOf(std::int64_t small) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(small) << 1); }

// The language instruction at a position (a fused form stands at its first
// position for its first instruction; the others keep their own).
inline Opcode opAt(const Instr* code, std::uint32_t p) { return languageOp(code[p].op); }

inline bool isTransfer(Opcode op) {
  return op == Opcode::Jump || op == Opcode::IfZero || op == Opcode::IfNegative || op == Opcode::Call ||
         op == Opcode::Return;
}

// Whether the tier performs the instruction at `p` at all.
bool compilable(const Instr* code, std::uint32_t decoded, std::uint32_t p);

// The resolved target of a transfer (the position after its Label), or
// none.
inline bool targetOf(const Instr* code, std::uint32_t p, std::uint32_t& target) {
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
  void emitOutputChar(std::uint32_t p);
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

}  // namespace quorin::tier
