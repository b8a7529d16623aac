#pragma once
// A region as the tier's analyses see it: its blocks' shape (where each
// starts and ends, its frame and depth, its loops) and the facts that each
// analysis finds at a block's start (tier/README.md, stages 3 to 10; rule
// 3 says which cross a block's start). Nothing here knows the assembler.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "isa/instruction.hpp"
#include "tier/interval.hpp"

namespace quorin::tier {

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

// The result of an arithmetic instruction on two small Integers, as the
// run loop computes it, when it is small too (floor division and its
// remainder); false when it is not small or divides by zero, for the run
// loop to do.
bool foldConstant(Opcode op, std::int64_t l, std::int64_t r, std::int64_t& out);

// Calls `access` for each Retrieve, Store and ReadChar from `start` to
// `end` in turn, with the address it takes when that is known at compile
// time (a Push's, or a constant result of Pushes, followed through Dup,
// Swap and arithmetic); entries from before `start` are not known.
void forEachAccess(const Instr* code, std::uint32_t start, std::uint32_t end,
                   const std::function<void(Opcode, std::optional<std::int64_t>)>& access);

// The resolved target of a transfer (the position after its Label), or
// none.
inline bool targetOf(const Instr* code, std::uint32_t p, std::uint32_t& target) {
  if (code[p].arg == kUnresolved) return false;
  target = static_cast<std::uint32_t>(code[p].arg);
  return true;
}

// The most entries a window holds.
inline constexpr std::int32_t kMaxWindow = 6;
// The most cells at constant addresses known from block to block.
inline constexpr std::size_t kMaxKnownCells = 6;
// The most room a head's prologue asks for beyond what the head needs.
inline constexpr std::int32_t kMaxRoom = 256;

// A cell held in a register that a loop never changes, whose Integer plus
// each offset in `offsets` is a cell below the readable length and at
// or above `floor`, past the constant cells that the loop holds (see
// cell_bounds.cpp).
struct CellBound {
  std::int64_t cell = 0;
  Interval offsets;
  std::int64_t floor = 0;
};
// The largest offset kept with an address's base (a register, or a held
// cell's Integer): far inside the small range, and eight times it is a
// displacement, with room for a Push added to it.
inline constexpr std::int64_t kMaxOffset = std::int64_t{1} << 27;
inline bool moderate(std::int64_t v) { return v > -kMaxOffset && v < kMaxOffset; }
// More cells than the flat array can hold: eight bytes each, they fit the
// address space. A cell's Integer plus an offset that lies below the
// readable length lies below this.
inline constexpr std::int64_t kMaxReadable = std::int64_t{1} << 60;

// Positions known to exist (from `lo` up: base + 8 * lo >= stackBase) and
// to fit (up to `hi`: base + 8 * hi <= stackEnd) at a point of a frame.
struct Known {
  std::int32_t lo = -(1 << 30);
  std::int32_t hi = 1 << 30;
  bool operator==(const Known&) const = default;
};

// What a block is: its positions, its stack needs, its frame, and the
// loop it enters (stages 3 and 4).
struct BlockShape {
  std::uint32_t start = 0, end = 0;
  // Its place among the region's blocks in the order of their starts:
  // where each analysis's table holds its facts.
  std::uint32_t index = 0;
  std::int32_t below = 0, above = 0;  // stack needs from its start
  std::int32_t delta = 0;             // depth at its end minus at its start
  std::vector<std::uint32_t> next;    // blocks that compiled flow goes on to
  std::vector<std::uint32_t> preds;   // blocks of its frame that go on to it at its depth
  bool head = false;
  bool side = false;                  // entered from another frame through its side entry
  std::uint32_t frame = 0;            // the head's start
  bool framed = false;
  std::int32_t depth = 0;             // at its start, from the frame's base
  // A loop's entry inside its frame: a block that is not a head, that
  // some of its preds come back to (it dominates them in the frame) and
  // the rest (`entries`) go into. The ways in from `entries` make sure of
  // what the loop's passes make of the heap before they go into it (the
  // cells in registers `passCells`, the store limit `passLimit`, and the
  // readable length that findReadableCells finds), so that a pass takes it as
  // known and does not test it again. A loop head's preds before it (an
  // outer loop's ways back) are `entries` too, which make sure of what the
  // head's prologue does.
  bool loopEntry = false;
  std::vector<std::uint32_t> entries;
  // A loop entry's or a head's loop, ascending: the blocks from its ways
  // back, through their preds, to itself.
  std::vector<std::uint32_t> body;
  // A return point checks room first on its way in (see emitPrologue).
  bool roomFirst = false;
};

// What every way into a block leaves known at its start (stages 5 to 10,
// each fact from its stage's table; region_analysis.hpp).
struct BlockFacts {
  Known known;                        // after its checks
  Known prologue;                     // at a head: what its prologue checks of the stack
  std::vector<bool> small;            // its window's entries known small, bottom first
  std::vector<std::int64_t> cells;    // the cells at constant addresses known at its start, ascending
  bool limitSet = false;              // the store limit known not to be 0 at its start
  // Cells below this lie below the readable length on every way into it
  // (which holds whatever compiled code stores: it only grows). At a
  // loop's entry, `cells`, `limitSet` and this take what the loop's passes
  // leave too (stages 7 and 10), which the ways into the loop make sure of.
  std::int64_t readableCells = 0;
  // The Integers that each of its window's entries holds on every way in
  // (bottom first; the whole small range: nothing known, not even small).
  std::vector<Interval> ranges;
  // The held cells of the loops it is in that bound the loops' loads
  // (every way into a loop makes sure of them).
  std::vector<CellBound> cellBounds;
  bool checks = false;                // some way in does not know its needs are met
};

}  // namespace quorin::tier
