#pragma once
// The analyses of a region (tier/README.md, stages 1 to 10), apart from the
// assembler: nothing here, nor in the files that define it, knows how code
// is emitted.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "isa/instruction.hpp"
#include "tier/region.hpp"

namespace quorin::tier {

// A table of an analysis's facts: one for each block, at its index.
template <class Fact>
using BlockTable = std::vector<Fact>;

// Each frame's window width at each depth: how many of the top entries the
// frame's blocks at that depth hold in registers.
using Widths = std::map<std::pair<std::uint32_t, std::int32_t>, std::int32_t>;
std::int32_t widthAt(const Widths& widths, std::uint32_t frame, std::int32_t depth);

// Stages 1 to 4: the region's positions and its blocks' shapes. The stages
// after them read it through its const face alone.
class RegionShape {
 public:
  const Instr* code() const { return code_; }
  std::uint32_t entry() const { return entry_; }
  // The region's positions, ascending.
  const std::vector<std::uint32_t>& order() const { return order_; }
  const std::vector<std::uint32_t>& returnPoints() const { return returnPoints_; }
  // The blocks' shapes, by start.
  const std::map<std::uint32_t, BlockShape>& shapes() const { return shapes_; }
  const BlockShape& shape(std::uint32_t start) const { return shapes_.at(start); }
  // Each frame's window widths as its blocks read from below their start
  // (stage 5 narrows them to what is known to exist).
  const Widths& readWidths() const { return width_; }
  // The most room the blocks of `frame` need above its base.
  std::optional<std::int32_t> room(std::uint32_t frame) const {
    const auto it = room_.find(frame);
    if (it == room_.end()) return std::nullopt;
    return it->second;
  }

  bool inRegion(std::uint32_t p) const { return region_.count(p) != 0; }
  // The ways into position `p` (see ways_).
  std::uint32_t waysInto(std::uint32_t p) const {
    const auto it = ways_.find(p);
    return it == ways_.end() ? 0 : it->second;
  }
  bool leader(std::uint32_t p) const { return leaders_.count(p) != 0; }
  // Whether the `n` positions after `p` are in the region and none starts
  // a block: a pattern that starts at `p` may take them.
  bool runsOn(std::uint32_t p, std::uint32_t n) const {
    for (std::uint32_t q = p + 1; q <= p + n; ++q) {
      if (!inRegion(q) || leader(q)) return false;
    }
    return true;
  }
  static bool internalEdge(const BlockShape& from, const BlockShape& to) {
    return to.frame == from.frame && to.depth == from.depth + from.delta;
  }
  // Whether a head is one that its frame goes back to: its prologue then
  // makes sure of what its frame's ways in know (see emitPrologue).
  static bool loopHead(const BlockShape& b) { return b.head && !b.preds.empty(); }
  // Whether the way from `from` into `to` makes sure of what the passes of
  // the loop that `to` enters know (`to` a loop's entry or a loop head).
  static bool entersLoop(const BlockShape& to, std::uint32_t from) {
    return std::find(to.entries.begin(), to.entries.end(), from) != to.entries.end();
  }
  // The blocks of the loop that the loop's entry or loop head at `start`
  // begins: those that reach one of its ways back without going through
  // it. False when one of them is a head of its own.
  bool loopBlocks(std::uint32_t start, std::set<std::uint32_t>& loop) const;
  static bool covers(const Known& k, const BlockShape& b) {
    return k.lo <= b.depth - b.below && k.hi >= b.depth + b.above;
  }

 protected:
  RegionShape(const Instr* code, std::uint32_t decoded, std::uint32_t entry, std::uint32_t maxPositions)
      : code_(code), decoded_(decoded), entry_(entry), maxPositions_(maxPositions) {}

  // Stages 1 to 4, in order.
  void findRegion();
  void findLeaders();
  // Blocks, frames and the windows their blocks read.
  void findFrames();
  void assignFrames();
  // Which blocks enter a loop inside their frame (see BlockShape::loopEntry),
  // by the dominators of each frame's blocks from its head.
  void findLoopEntries();
  // The position after the block that starts at `start`, and its stack
  // needs relative to the block's entry.
  std::uint32_t blockEnd(std::uint32_t start, std::int32_t& below, std::int32_t& above,
                         std::int32_t* delta = nullptr) const;
  // The blocks from the ways back to `start` (its preds not among its
  // entries), through their preds, to it, ascending.
  std::vector<std::uint32_t> loopBody(std::uint32_t start) const;

  const Instr* code_;
  std::uint32_t decoded_;
  std::uint32_t entry_;
  std::uint32_t maxPositions_;

  std::vector<std::uint32_t> order_;  // region positions, ascending
  std::unordered_set<std::uint32_t> region_;
  std::unordered_set<std::uint32_t> leaders_;
  std::vector<std::uint32_t> returnPoints_;
  // The ways into each position: running on from the one before, each
  // transfer to it; the entry and return points count as many.
  std::unordered_map<std::uint32_t, std::uint32_t> ways_;
  bool incomplete_ = false;
  std::map<std::uint32_t, BlockShape> shapes_;
  std::unordered_set<std::uint32_t> heads_;
  Widths width_;
  std::unordered_map<std::uint32_t, std::int32_t> room_;  // the most room each frame's blocks need
};

// Stages 5 to 10: each a function of the region's shape and of the tables
// of the stages before it, passed explicitly, returning a table of its own
// facts, one for each block (at BlockShape::index). A stage that runs
// twice takes its first run's table (`first`, none on the first run): each
// loop head's prologue then makes sure of what the first run found at the
// head (rule 4), and the rest is found again from it.

// Stage 5 (stack_bounds.cpp): which stack positions every way into each
// block has checked exist and fit, and the windows narrowed to entries
// known to exist.
struct StackBounds {
  BlockTable<Known> known;     // after each block's checks
  BlockTable<bool> checks;     // some way in does not know its needs are met
  BlockTable<Known> prologue;  // at a head: what its prologue checks
  Widths widths;
};
StackBounds findKnown(const RegionShape& region);

// Stage 6 (small_entries.cpp): which entries of its window every way into
// each block leaves small, bottom first.
using SmallEntries = BlockTable<std::vector<bool>>;
SmallEntries findSmall(const RegionShape& region, const Widths& widths, std::optional<SmallEntries> first);

// Stage 7 (held_cells.cpp): which cells at constant addresses every way
// into each block knows (read or written since the frame's head; a store at
// a computed address keeps them): they are held in registers of their own
// between blocks. And whether every way in has made a store: the store
// limit is then known not to be 0. At a loop's entry, the same as the
// loop's passes leave them (found by the first run).
struct CellFacts {
  std::vector<std::int64_t> cells;  // ascending
  bool limitSet = false;
  std::vector<std::int64_t> passCells;
  bool passLimit = false;
};
using HeldCells = BlockTable<CellFacts>;
HeldCells findCells(const RegionShape& region, std::optional<HeldCells> first);

// Stage 8 (counter_ranges.cpp): the ranges of window entries at each
// block's start (loop counters), bottom first.
using CounterRanges = BlockTable<std::vector<Interval>>;
CounterRanges findCounterRanges(const RegionShape& region, const Widths& widths);

// Stage 9 (cell_bounds.cpp): the bounds of the cells that loops hold and
// do not change, at the loops' blocks, and the cells that their loads at a
// counter plus a constant reach, at their entries.
struct LoopCellBounds {
  BlockTable<std::vector<CellBound>> cellBounds;
  // At a loop's entry or a loop head: the cells below this are those that
  // the loop's loads at a counter plus a constant reach, from the lowest
  // at or above 0 to the top of the counter's range (and its stores up to
  // one cell past them). Every way into the loop makes sure that they lie
  // below the readable length (stage 10 takes them), so that no pass
  // checks them.
  BlockTable<std::int64_t> passReadable;
};
LoopCellBounds findCellBounds(const RegionShape& region, const HeldCells& cells, const CounterRanges& ranges);

// Stage 10 (readable_cells.cpp): for each block, the constant cells below
// which every way in has found them below the readable length (a load or
// store there passed): the readable length only grows against compiled
// code, so a store at a computed address keeps them. A loop head's
// prologue makes sure of what its frame's ways back know.
using ReadableCells = BlockTable<std::int64_t>;
ReadableCells findReadableCells(const RegionShape& region, const LoopCellBounds& bounds);

// A block as the emitter reads it: its shape and its facts.
struct Block : BlockShape, BlockFacts {};

// The analyses of a region (tier/README.md, stages 1 to 10), and what they
// found of each block as one const view for the emitter (rule 3).
class RegionAnalysis : public RegionShape {
 protected:
  RegionAnalysis(const Instr* code, std::uint32_t decoded, std::uint32_t entry, std::uint32_t maxPositions)
      : RegionShape(code, decoded, entry, maxPositions) {}

  // Stages 1 to 10, in order; false when there is no region at the entry
  // (nothing there can be compiled).
  bool analyse();

  std::int32_t widthAt(std::uint32_t frame, std::int32_t depth) const { return tier::widthAt(widths_, frame, depth); }

 private:
  // What the stages found, block by block (set by analyse() alone).
  Widths widths_;
  std::map<std::uint32_t, Block> analysed_;

 protected:
  // The same, as the emitter reads it.
  const std::map<std::uint32_t, Block>& blocks_ = analysed_;
};

// The analyses alone, without code: for their tests.
class AnalysedRegion : public RegionAnalysis {
 public:
  AnalysedRegion(const Instr* code, std::uint32_t decoded, std::uint32_t entry, std::uint32_t maxPositions)
      : RegionAnalysis(code, decoded, entry, maxPositions) {
    found_ = analyse();
  }
  bool found() const { return found_; }
  const std::map<std::uint32_t, Block>& blocks() const { return blocks_; }
  using RegionAnalysis::widthAt;

 private:
  bool found_ = false;
};

}  // namespace quorin::tier
