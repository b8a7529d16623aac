#pragma once
// The exits of a region's code (stage 14 emits them): out-of-line code
// that writes the virtual stack back and hands the run to the run loop at
// one position with the run loop's state there (tier/README.md, rule 1),
// or goes on into another frame with everything in memory. The emitter
// asks for an exit's label where it branches to it; the code behind the
// labels is emitted once, after every block.
#include <asmjit/x86.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "tier/virtual_stack.hpp"

namespace quorin::tier {

// The registers that live through the whole region and that an exit
// writes back to the machine's Context (`callTop` and `input` not valid
// where the region keeps no call stack's top or standard input's place).
struct ExitRegisters {
  x86::Gp ctx, sp, callTop, input;
};

class Exits {
 public:
  // A region's exits, on the assembler `cc`, for a region of `blocks`
  // blocks.
  void begin(x86::Compiler& cc, std::size_t blocks);

  // An exit at `pc` from `state`.
  Label at(const VStack& state, std::uint32_t pc);
  // An exit at `pc` with everything in memory and sp at the real top (one
  // for each position): at a head's prologue, and after a Call or Return
  // has written everything back.
  Label canonical(std::uint32_t pc);
  // The exit at the start of the block at `index`, which starts at `pc`,
  // made on the first call only, from the state the block was entered
  // with as `entered()` gives it (rule 2).
  template <class State>
  Label atStart(std::uint32_t index, std::uint32_t pc, State&& entered) {
    Label& l = starts_[index];
    if (!l.isValid()) l = at(entered(), pc);
    return l;
  }
  // An exit at the position that register `pc` holds (a Return's), with
  // everything in memory.
  Label atPosition(const x86::Gp& pc);
  // The way from `state` into another frame: everything written back, sp
  // at the real top minus `below` entries, then on to `resume`.
  Label into(const VStack& state, const Label& resume, std::int32_t below);
  // Before the exit `exit`: a sum done in place over `reg` undone (`reg`
  // takes `operand` added, or subtracted when `subtract`).
  Label undoing(const x86::Gp& reg, const Slot& operand, bool subtract, const Label& exit);

  // Emits, out of the hot path, the undoing of sums and then every exit
  // asked for, each writing its state back with `writeBack(state, below)`
  // (which moves sp to the real top minus `below`; it may ask for no
  // exit).
  void emit(const ExitRegisters& regs, const std::function<void(const VStack&, std::int32_t)>& writeBack);

 private:
  struct Stub {
    Label label;
    VStack state;
    std::uint32_t pc = 0;
    bool dynamicPc = false;  // the position is `pcReg`'s value
    x86::Gp pcReg;
    Label resume;            // valid: a way into another frame
    std::int32_t below = 0;  // sp goes to the real top minus this many entries
  };
  struct Undo {
    Label label, exit;
    x86::Gp reg;
    Slot operand;
    bool subtract = false;
  };

  // Keeps `stub`, with a label of its own, and returns the label.
  Label add(Stub stub);

  x86::Compiler* cc_ = nullptr;
  std::vector<Stub> stubs_;
  std::vector<Undo> undos_;
  std::unordered_map<std::uint32_t, Label> canonical_;
  std::vector<Label> starts_;  // each block's exit at its start, at its index (invalid: none yet)
};

}  // namespace quorin::tier
