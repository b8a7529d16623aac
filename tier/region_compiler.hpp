#pragma once
// The region compiler's emitter (stages 12 to 14), on the analyses of
// region_analysis.hpp and the layout of layout.hpp, shared by the
// emitter's files; the stack it holds and the registers held from block
// to block are virtual_stack.hpp's, its exits are owned by exits.hpp's
// `Exits`. tier/README.md lists
// the stages in order (function, file, the facts each produces and reads),
// the words used here and the numbered rules that the code cites. What
// follows is the same design in prose, with every case.
//
// A region is found by walking from its entry through every successor that
// the tier can compile: the next position, a resolved transfer target, and
// the return point after a Call. It is cut into blocks at transfer targets,
// return points and after every transfer.
//
// Frames. The blocks are grouped into frames, in each of which the depth of
// the stack at every block's start is known at compile time relative to the
// frame's base. A frame starts at a head: a Call's target, a return point
// (a Return may pop a Call that the run loop made, so a return point knows
// nothing of who called), the region's entry when no other frame reaches
// it, or a block that its frame reaches at two different depths. Every
// other block takes its frame and depth from the blocks that run on or
// transfer into it: the frames are found one after the other (call
// targets, return points, the entry), each taking the blocks it reaches
// that no frame before took, so that a loop is taken whole by one frame. The
// register `sp` holds the frame's base while a frame runs: every stack
// entry's address is a displacement from it known at compile time.
//
// Going into a head from anywhere but its own frame at depth 0 writes
// everything back, moves `sp` to the real top and enters through the
// head's prologue. Going into any other block from another frame (or from
// the run loop, at the region's entry) writes everything back, moves `sp`
// to the real top minus the block's depth, and enters through the block's
// side entry. Its frame's code takes at the block's start only what holds
// on every way into it from its own frame: the stack's bounds that its
// checks leave (`known`), its window's entries in their registers and
// those of them known small (`small`), the store limit known not to be 0
// (`limitSet`), the constant cells below the readable length
// (`readableCells`), the cells at constant addresses held in registers
// (`cells`, each below the readable length and small), the ranges of
// its window's entries (`ranges`: loop counters, see counter_ranges.cpp),
// and the bounds of the held cells that its loops never change and load
// from plus a counter (`cellBounds`, see cell_bounds.cpp).
// Nothing else crosses a block's start (what else a block knows it has
// found itself, or took from an If that is its only way in, which a block
// with a side entry never has). The side entry establishes each of them
// from memory, with `sp` placed as the frame would have it (positions are
// displacements from `sp`, whatever the frame's base was elsewhere), and
// goes past the block's checks into the frame's code; when any of them
// fails it exits at the block's start, where everything is in memory and
// `sp` plus the depth is the real top: the state the run loop has there.
// So from there on the frame's code runs as it would have had the way in
// been its own.
//
// Loops inside a frame. A block that some of its preds come back to (it
// dominates them) and others go into is a loop's entry: it takes as known
// of the heap what the loop's passes leave (the store limit, the readable
// length past constant cells, the cells in registers), found first with
// the loop entered knowing nothing, and the ways in from before the loop
// make sure of it as a side entry does, exiting when one fails (at the
// loop's start, or at an If that goes into it, which the run loop then
// performs). A loop head's preds before it (an outer loop's way back) do the
// same for what the head's prologue makes sure of. A store at a constant
// cell that every pass makes then tests neither the store limit nor the
// old value nor the readable length. A cell held in a register that no
// pass stores (nor may a store at a computed address, a ReadChar or a
// Call change it), loaded from at its Integer plus a counter plus a
// constant, is bounded once on the way in: its Integer plus the lowest
// offset past the low constant cells that the loop holds (at or above 0
// when it holds none), plus the highest below the readable length (a way
// back in from a return point is a side entry, which checks it again). The
// loads check nothing then, the cell's Integer, below the most cells
// there can be, makes its sums with the counter free of overflow tests,
// and a store at such a sum (in a block the loop branches to) keeps the
// held cells known.
// Likewise the loads at a counter plus a constant: the top of the
// counter's range plus the highest offset is a constant cell that the
// ways into the loop make sure lies below the readable length (with the
// loop's stores at most one cell past it), so that those loads check no
// bound and those stores neither the store limit nor the readable length.
//
// Windows. Between the blocks of a frame, the top entries at each depth
// (as many as the blocks at that depth read from below their start, at
// most kMaxWindow, and only entries known to exist) are held in registers,
// one per frame and position; their memory is stale. Entries below the
// window are in memory. A transfer inside a frame shapes the virtual stack
// into the target's window (parallel moves, stores of what falls below it,
// loads of what is only in memory); both ways out of an If have the same
// depth, so the shaping is done once before the test. A head's prologue
// loads its window from memory.
//
// Stack bounds. Which positions are known to exist and to fit is a must
// property of each point of a frame (the frame's base does not move while
// its blocks run, nor do the stack's bounds): a transfer whose source
// already knows what the target block needs goes past the target's check.
//
// Inside a block, entries pushed or read are held in machine registers or
// as constants (a virtual stack). A block whose only way in is an If (running
// on from it, or its branch to a block further on) also starts with what
// is known of its window entries and of the cells at constant addresses
// that the block before knew, and with the block facts below that concern
// its window's registers (followed through the shaping before the If's
// test), and the range that the test gives the entry it tested. So does a
// loop head that its frame enters from that If only: its prologue reads
// and checks all of that again from memory and the window, and exits at
// the head when it does not hold.
//
// An exit hands the run back at one position with the state that the run
// loop would have there: every register-held entry written back and the
// stack top set. An entry that memory holds already (read from the stack
// at its position in this block, or loaded there by a prologue or a
// shaping, and written back to the same position) is not stored again:
// the stack's memory is written only where a block ends or exits, so it
// still holds it. Two kinds:
//  - at the start of a block, where the state is the one the block was
//    entered with: every check that does not depend on a computed value
//    (stack depth, room for growth, call-stack room, the step budget) is
//    made once there;
//  - at an instruction inside a block, before it has done anything: its
//    operands are still on the virtual stack, which the exit writes back.
//
// Blocks are emitted in one order (which decides what an If leaves the
// block it runs on or branches to) and placed in another (layout.cpp): a
// loop's common way runs on and its test sits after the block that jumps
// back to it. A Plus, Minus, or quotient or remainder by a power of two
// writes its result over an operand's register that nothing else reads (an
// exit that tests overflow undoes the sum first), so the result needs no
// copy and often no move into the window or cell register it goes to.
//
// Values in registers are tagged words (Integer shifted left by one, so
// that the low bit is 0 for a small value); a register whose low bit may be
// 1 holds an entry read from memory that has not been tested yet.
//
// A heap address is a constant cell or a small register's Integer plus a
// constant offset (a Plus or Minus of a Push keeps the register it was
// added to as the base, and a Push added to an address just before a load
// or store is folded into it; a Push 2; Times just before such a load takes
// the operand's tagged word as the Integer of its base). Within a block, a cell at a computed
// address once read or stored holds its value until a store that may be
// at it (one from another base, or at a constant cell), a bound once
// checked is not checked again, and a store at a cell whose value is
// known tests no old value. These facts name registers, which are not
// written again inside a block (but for a known constant cell's own
// register when a store at a computed address is at that cell, which
// nothing else the block holds reads), and each block starts without
// them, but for what an If leaves it, the store limit's test and the
// readable length found past constant cells on every way into a block
// (neither bound changes against compiled code, whatever it stores; a
// loop head's prologue makes sure of what its frame's ways back know).
//
// A cell at a constant address stays known across a store at a computed
// address: as it is when the range of the address (its base's, or a
// counter's plus an offset) keeps the store off it; otherwise the store's
// address is compared with the highest known cell it may be, and out of
// line the register of the cell it is at takes the value (a cell known as
// a constant, or in a register that the block also reads as something
// else, is copied into a register of its own first), and what is known of
// the cell's value is what holds of both. What
// an If tested bounds the Integer of a register (a range), as does the
// range of a window entry, and a sum or difference whose operands' ranges
// keep it small tests no overflow. A load at a base whose range keeps its
// cells at or above 0 checks only the cell at the top of the range, once
// (or not at all below a constant cell known readable); a base with no
// index in a register yet addresses its cell by its tagged word (four
// times it is the cell's byte offset). A sum of two registers that only a
// load takes as its address, one of them bounded, tests no overflow: out
// of the small range it is far from every cell, and the load's check exits
// at the Plus or Minus.
#include <asmjit/x86.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tier/compiler.hpp"
#include "tier/exits.hpp"
#include "tier/interval.hpp"
#include "tier/layout.hpp"
#include "tier/patterns.hpp"
#include "tier/region.hpp"
#include "tier/region_analysis.hpp"

namespace quorin::tier {

using namespace asmjit;

// The assembler's side of a block: its labels and its place in the code.
struct BlockLabels {
  Label label, checked, prologue;     // its start, past its checks, its way in from outside
  // The prologue past its first check, and past both: a return point
  // checks room first (a Return knows the room above it but not the
  // entries below, which the callee may have taken), any other head the
  // entries below first (a Call knows its caller's entries, not the room
  // that the callee needs).
  Label pastFirst, pastBoth;
  Label sideEntry, sidePastLow, sidePastHigh;  // the same for its side entry
  BaseNode* mark = nullptr;           // its first label's node: its code goes after it
};





// What a block knows, from the instructions it has emitted, besides its
// window and the cells at constant addresses: of the heap's cells at
// computed addresses and of its bounds, and of its registers. While
// compiled code runs the store limit stays and the readable length only
// grows (a store past it raises it), so a bound once checked holds for
// the rest of the block; a cell's value holds until a store that may be at
// that cell.
struct EmittedFacts {
  // A cell: a constant one (base 0), or the Integer of a small register
  // (by its virtual id) plus an offset.
  using Cell = std::pair<std::uint32_t, std::int64_t>;
  std::map<Cell, Slot> values;  // cells from a base known to hold these small values
  // For each base, the offsets from `first` to `second` at which cells
  // are known to lie below the readable length (and not below 0).
  std::map<std::uint32_t, Interval> readable;
  // The store limit is not 0 (no pending retrieval holds the heap): it is
  // then the flat array's size, which the readable length never passes, so
  // every cell below the readable length takes a store in place.
  bool storeLimitSet = false;
  // Registers that hold another small register plus a constant (a Plus or
  // Minus of a Push): that root and the Integer added.
  struct Derived {
    x86::Gp root;
    std::int64_t offset;
  };
  std::unordered_map<std::uint32_t, Derived> derived;
  // The index of a cell that a base addresses (the base's Integer plus
  // the offset) in a register.
  std::map<Cell, x86::Gp> indexes;
  // Results of Plus, Minus and Times by their operands (a register by its
  // id, or a constant by its tagged word with id 0).
  using Operand = std::pair<std::uint32_t, std::int64_t>;
  struct Computation {
    int op;
    Operand left, right;
    bool operator<(const Computation& o) const {
      return op != o.op ? op < o.op : left != o.left ? left < o.left : right < o.right;
    }
  };
  std::map<Computation, Slot> computed;
  // Floor quotients of a small register by a constant, by the register's
  // id and the divisor.
  std::map<std::pair<std::uint32_t, std::int64_t>, x86::Gp> quotients;
  // Small registers (by id) whose Integers are known to lie in a range,
  // from the If that tested them: a Plus or Minus that cannot leave the
  // small range tests no overflow.
  std::map<std::uint32_t, Interval> ranges;
  // Bases standing for twice a small register (by its id), whose index is
  // that register's tagged word; the base itself is never written.
  std::unordered_map<std::uint32_t, x86::Gp> doubled;
  void clear() { *this = EmittedFacts{}; }
};

// A heap address: a constant cell, or a small register's Integer plus an
// offset.
struct Address {
  bool constant = false;
  x86::Gp base;
  std::int64_t offset = 0;  // the cell itself when constant
  EmittedFacts::Cell cell() const { return {constant ? 0u : base.id(), offset}; }
};

// The Integers that an If's test leaves a register (by id; 0: none) on
// one of its ways.
struct Range {
  std::uint32_t reg = 0;
  Interval range;
};

class ErrorFlag : public ErrorHandler {
 public:
  void handleError(Error, const char*, BaseEmitter*) override { failed = true; }
  bool failed = false;
};

class RegionCompiler : RegionAnalysis {
 public:
  RegionCompiler(const Instr* code, std::uint32_t decoded, std::uint32_t entry, bool countSteps,
                 std::uint32_t maxPositions)
      : RegionAnalysis(code, decoded, entry, maxPositions), countSteps_(countSteps) {}

  Compiled run(CodeMemory& memory);

 private:
  // The stages of emission and placement, in run()'s order.
  void beginFunction();
  void makeLabels();
  void emitBlocks();
  void emitOutOfLine();
  Compiled place(CodeHolder& holder, CodeMemory& memory);

  bool countSteps_;
  // Each block's labels and place in the code, at its index (made by
  // makeLabels, placed by emitBlocks).
  std::vector<BlockLabels> labels_;
  BlockLabels& labelsOf(const Block& b) { return labels_[b.index]; }
  const BlockLabels& labelsOf(const Block& b) const { return labels_[b.index]; }
  const BlockLabels& labelsAt(std::uint32_t start) const { return labelsOf(blocks_.at(start)); }
  // Exits unless `value`, the cell's small value, meets `bound`.
  void checkCellBound(const CellBound& bound, const Slot& value, const Label& exit);
  // Exits unless the cells in their registers meet the bounds that `b`'s
  // loops take.
  void checkCellBounds(const Block& b, const Label& exit);
  // At a block's start: what its cells' bounds give their registers.
  void applyCellBounds(const Block& b);
  // After a Plus or Minus of two registers: a base with cells known
  // readable, added to a bounded one, makes cells of the result so.
  void deriveReadable(Opcode op, const Slot& out, const Slot& a, const Slot& b);

  // Stage 11's table (layout.hpp): the orders blocks are emitted and
  // placed in, and where a transfer to each goes.
  Layout layout_;
  std::size_t placeOf(std::uint32_t start) const { return layout_.place[blocks_.at(start).index]; }
  // Whether `a` is placed before `b` in the code (or is `b`).
  bool placedBefore(std::uint32_t a, std::uint32_t b) const { return placeOf(a) <= placeOf(b); }
  // The block that a transfer inside its frame to `target` goes to.
  std::uint32_t hop(std::uint32_t target) const { return layout_.hop[blocks_.at(target).index]; }
  // Where a block's code starts: a head's prologue that runs on into it,
  // else the block's start (bound where the layout places the block).
  Label firstLabel(const Block& b) const {
    const BlockLabels& l = labelsOf(b);
    return b.head && !loopHead(b) ? l.prologue : l.label;
  }
  void emitBlock(std::uint32_t start, std::uint32_t nextPlaced);
  void emitBody(const Block& b, std::vector<Slot> window, std::uint32_t nextPlaced);
  void emitPrologue(const Block& b);
  void emitSideEntry(const Block& b);
  // The way from the current block into `target`, a block of another frame
  // (or depth) entered through its side entry: what the side entry would
  // read from memory and check is taken from the current state where it
  // is known, then on into the target past its checks.
  void emitSideEntryFrom(std::uint32_t target);
  void loadWindow(const Block& b, const Label& exit);
  void checkRanges(const Block& b, const Label& exit);
  void checkRange(const x86::Gp& r, const Interval& range, const Label& exit);
  std::int64_t emitHeapChecks(const Block& b, const Label& exit, std::int64_t alsoReadable = -1);
  void emitStackCheck(std::int32_t lo, std::int32_t hi, const Label& exit);
  // Emits instruction `p`; returns the position after it (p + 1, or p + 2
  // for a compare fused with its If), with `ended` set after a transfer
  // that does not run on into the next position.
  std::uint32_t emitInstr(std::uint32_t p, bool& ended);

  // The virtual stack.
  Slot pop();
  void push(const Slot& s) { vs_.entries.push_back(s); }
  x86::Gp regOf(const Slot& s);
  void ensureSmall(Slot& s, const Label& exit);
  std::vector<Slot> windowSlots(const Block& b);
  x86::Mem stackAt(std::int32_t position) const { return x86::qword_ptr(sp_, 8 * position); }
  // Writes every register-held entry to memory; with `rebase`, sp then
  // moves to the real top (the state is all in memory, at position 0).
  void writeBack(bool rebase, std::int32_t below = 0);
  // Shapes the virtual stack into the window of `frame` at its real top;
  // `keep` are registers the caller still reads afterwards (copied away
  // first when the shaping writes them).
  // A window entry that one of the `targets` takes as small and that is not
  // known to be is tested first (none is, as the blocks are found to
  // leave them): a boxed one exits to `exit()`, the state before the
  // shaping.
  void shapeTo(std::uint32_t frame, const std::vector<std::uint32_t>& targets, std::vector<Slot*> keep,
               const std::function<Label()>& exit);
  // The region's exits (exits.hpp).
  Exits exits_;
  // The exit at `b`'s start, with the state it was entered with (rule 2).
  Label startExit(const Block& b) {
    return exits_.atStart(b.index, b.start, [&] {
      VStack state;
      state.window = windowSlots(b);
      state.top = b.depth;
      return state;
    });
  }
  // The way from the current state to a block of the region: the label to
  // jump to once `prepareEdge` has shaped the state for it.
  bool internalTo(std::uint32_t target) const;
  Label edgeLabel(std::uint32_t target) const;
  // The way into head `h` from the current block with `top` its real top
  // (h's base): past the prologue's checks that the block's knowledge
  // covers.
  Label prologueLabelFrom(std::uint32_t h, std::int32_t top) const;
  // The way from the current block into `target`, a block of another
  // frame or at another depth, once everything is written back and sp is
  // at the real top minus what `rebaseBelow` gives.
  Label entryLabelFrom(std::uint32_t target, std::int32_t top) const;
  // How far below the real top sp goes on the way into `target`: its depth
  // when it is entered through its side entry, else 0.
  std::int32_t rebaseBelow(std::uint32_t target) const;
  // Whether `to` is where the block placed next starts.
  bool startsNext(const Label& to) const;
  void prepareEdge(std::uint32_t target, std::vector<Slot*> keep = {});
  // Goes on to `pc` (in the region or not) from the current state.
  void goTo(std::uint32_t pc, std::uint32_t nextPlaced = UINT32_MAX);
  // Where a conditional branch to `pc` goes from the current state, which
  // is shaped already when `pc` is a block of the current frame at this
  // depth.
  Label branchLabel(std::uint32_t pc);
  bool backTo(std::uint32_t target) const;
  bool branchOrInvert(InstId jcc, InstId otherwise, const Label& taken, bool takenBack, std::uint32_t fallthrough);

  // The tier's instruction patterns (tier/patterns.def, patterns.cpp): for
  // each row, where the run that starts at `p` ends (0: not there), and
  // its code (false, having emitted nothing: `p` is emitted alone).
#define QUORIN_TIER_PATTERN(name, ...)                 \
  PatternMatch match##name(std::uint32_t p) const; \
  bool emit##name(std::uint32_t p, const PatternMatch& m, bool& ended);
#include "tier/patterns.def"
#undef QUORIN_TIER_PATTERN
  // The Integer that `Push k; Plus` (or Minus) at `p` adds to an address,
  // when it can be an offset kept with a base (the Plus or Minus is taken
  // to run on from the Push).
  bool pushedOffset(std::uint32_t p, std::int64_t& added) const;

  // Instruction bodies.
  void emitArith(Opcode op, std::uint32_t p);
  void emitDivideConst(Opcode op, const Slot& a, std::int64_t d, const Label& exit);
  void emitDivideVar(Opcode op, Slot& a, Slot& b, const Label& exit);
  void emitStore(std::uint32_t p);
  void storeAt(std::uint32_t p, const VStack& before, Slot a, std::int64_t added, Slot v);
  void emitFusedStore(std::uint32_t p, std::uint32_t store, std::int64_t added);
  // Retrieve at the address on top of the stack plus `added`; an exit goes
  // to `p` with the stack `before`.
  void emitRetrieve(std::uint32_t p, VStack before, std::int64_t added);
  void emitReadChar(std::uint32_t p);
  void emitOutputChar(std::uint32_t p);
  // Returns false, having emitted nothing, when the operand is a constant.
  bool popRegister(std::uint32_t p, const VStack& before, Slot& a);
  bool emitDoubledRetrieve(std::uint32_t p, std::int64_t added);
  // Returns false, having emitted nothing, when an operand is a constant,
  // or the sum cannot leave the small range or may leave it by 2^61 or
  // more.
  bool emitSumRetrieve(std::uint32_t p, Opcode op, std::int64_t added);
  bool emitKeptRetrieve(std::uint32_t p, std::int64_t added);
  Address addressOf(const Slot& a) const;
  void noteBounds(const Slot& a, const Address& at);
  bool knownReadable(const Address& a) const;
  // The highest constant cell known below the readable length (-1: none).
  std::int64_t readableTop() const;
  void noteReadable(const Address& a);
  x86::Gp indexOf(const x86::Gp& base, std::int64_t offset = 0);
  x86::Mem cellOf(const Address& a);
  // Whether a cell at a computed address lies below the readable length by
  // its base's range (see emit_heap.cpp).
  bool readableByRange(const Address& a, bool check, const Label& exit);
  // Exits unless the cell lies below the bound at `field` (and not below 0).
  void checkBelow(const Address& a, std::size_t field, const Label& exit);
  // The cell that a store at `a` writes, once the checks that it is a flat
  // cell holding a small value have passed (or exited to `exit`);
  // `readable` says whether it was known to lie below the readable length.
  x86::Mem storedCell(const Address& a, const Label& exit, bool& readable);
  void afterStore(const Address& a, const Slot& v, bool readable, const Interval& stored);
  // Records that `out` is `in` plus the Integer `k`.
  void noteDerived(const Slot& out, const Slot& in, std::int64_t k);
  void addConstant(const x86::Gp& out, const x86::Gp& in, std::int64_t tagged, bool bounded);
  // Whether register `r` is free but for facts of its own value (see
  // emit_arith.cpp); `stored`: a constant cell whose value it may hold,
  // about to be stored over.
  bool freeAfter(const x86::Gp& r, std::optional<std::int64_t> stored = std::nullopt) const;
  void forgetRegister(const x86::Gp& r);
  bool emitSumInPlace(std::uint32_t p, Opcode op, const Slot& a, const Slot& b, bool bounded, const Label& exit,
                      Slot& out);
  // floor(Integer of a / d) for a small `a` and d >= 3 not a power of two.
  x86::Gp quotientOf(const Slot& a, std::int64_t d);
  bool emitMaskIfTest(std::uint32_t p);
  // A test of constant operands that holds: the way to its target.
  bool constantBranch(bool holds, std::uint32_t p, bool resolved, std::uint32_t target,
                      std::initializer_list<Slot> operands);
  // Both return whether the block ends there (a test known at compile
  // time that branches).
  bool emitIf(std::uint32_t p, bool zero);
  bool emitCompareIfTest(std::uint32_t p, bool zero);
  // Shapes the state before an If's test for its two ways on.
  void prepareBranches(std::uint32_t fallthrough, bool resolved, std::uint32_t target, std::vector<Slot*> keep,
                       const std::function<Label()>& exit);
  void emitCall(std::uint32_t p);
  void emitReturn(std::uint32_t p);

  x86::Mem field(std::size_t offset) const { return x86::qword_ptr(ctx_, static_cast<std::int32_t>(offset)); }
  x86::Mem cellAt(const x86::Gp& index) const { return x86::qword_ptr(cells_, index, 3); }

  x86::Compiler* cc_ = nullptr;
  x86::Gp ctx_, sp_, cells_;
  // Standard input's next buffered byte, where the region has a ReadChar:
  // kept in a register while compiled code runs, written back at every
  // exit.
  x86::Gp input_;
  x86::Gp callTop_;          // the call stack's top, in regions with calls
  bool callsHere_ = false;
  // The registers of window entries and held cells (virtual_stack.hpp).
  HeldRegisters held_;
  const Block* current_ = nullptr;  // the block being emitted
  std::uint32_t nextPlaced_ = UINT32_MAX;  // the block placed after it in the code
  // The cells at constant addresses whose small values the block has read
  // or written: read again, they are not loaded again. A store at a
  // computed address forgets them all.
  std::unordered_map<std::int64_t, Slot> knownCells_;
  EmittedFacts facts_;  // the rest of what the block knows
  // What an If leaves for a block that it is the only way into: its window
  // entries with what is known of them, and the known cells.
  // The facts of the If's block about its window's registers go with them
  // (by the registers that the shaping before the test moved them into):
  // cells at a window entry plus an offset, with their values, bounds and
  // indexes, the store limit, and ranges (the If's own test adds one to
  // each way).
  struct Carry {
    std::vector<Slot> window;
    std::unordered_map<std::int64_t, Slot> cells;
    EmittedFacts facts;
    bool head = false;  // into a loop head, whose prologue makes sure of it
  };
  // The carries taken by loop heads, for their prologues.
  std::unordered_map<std::uint32_t, Carry> headCarries_;
  // `readableTop`: the constant cells up to it are known below the
  // readable length (the head's checks made sure of them).
  void verifyCarry(const Block& b, const Carry& carry, const Label& exit, std::int64_t readableTop);
  void leaveCarry(std::uint32_t p, std::uint32_t at, Range tested = {});
  // The Integers that a slot is known to lie between.
  Interval rangeOf(const Slot& s) const;
  // What the last shaping did: the register each window entry came from
  // (by id) and the one it is in now, and the registers it wrote.
  std::unordered_map<std::uint32_t, x86::Gp> shapeMoved_;
  std::unordered_set<std::uint32_t> shapeWritten_;
  // Whether a register is read by anything the block knows or holds, but
  // as the value of the known constant cell `cell`.
  bool heldElsewhere(const x86::Gp& r, std::int64_t cell) const;
  // Out of line after a store at a computed address that may be at a known
  // constant cell: the registers of those it is at take the stored value.
  struct Fixup {
    Label label, back;
    x86::Gp base;
    std::int64_t offset = 0;
    Slot value;
    std::vector<std::pair<std::int64_t, x86::Gp>> cells;
  };
  std::vector<Fixup> fixups_;
  void keepCellsAcross(const Address& a, const Slot& v, const Interval& stored);
  void emitFixups();
  std::unordered_map<std::uint32_t, Carry> carries_;
  VStack vs_;
};

}  // namespace quorin::tier
