#pragma once
// The analyses of a region (tier/README.md, stages 1 to 10), apart from the
// assembler: nothing here, nor in the files that define it, knows how code
// is emitted.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "isa/instruction.hpp"
#include "tier/region.hpp"

namespace quorin::tier {

// A block as the emitter reads it: its shape and its facts.
struct Block : BlockShape, BlockFacts {};

// The analyses of a region (tier/README.md, stages 1 to 10): each finds
// facts of the region's blocks from the instructions and the facts found
// before it; the emitter reads them (rule 3).
class RegionAnalysis {
 protected:
  RegionAnalysis(const Instr* code, std::uint32_t decoded, std::uint32_t entry, std::uint32_t maxPositions)
      : code_(code), decoded_(decoded), entry_(entry), maxPositions_(maxPositions) {}

  // Stages 3 to 10, in order, once the region and its leaders are found.
  void analyse();

  void findRegion();
  void findLeaders();
  bool inRegion(std::uint32_t p) const { return region_.count(p) != 0; }
  bool leader(std::uint32_t p) const { return leaders_.count(p) != 0; }
  // Whether the `n` positions after `p` are in the region and none starts
  // a block: a pattern that starts at `p` may take them.
  bool runsOn(std::uint32_t p, std::uint32_t n) const {
    for (std::uint32_t q = p + 1; q <= p + n; ++q) {
      if (!inRegion(q) || leader(q)) return false;
    }
    return true;
  }
  // The position after the block that starts at `start`, and its stack
  // needs relative to the block's entry.
  std::uint32_t blockEnd(std::uint32_t start, std::int32_t& below, std::int32_t& above,
                         std::int32_t* delta = nullptr) const;
  // Blocks, frames, windows and what is known of the stack's bounds.
  void findFrames();
  void assignFrames();
  void findKnown();
  Known prologueKnown(const Block& b) const;
  bool internalEdge(const Block& from, const Block& to) const {
    return to.frame == from.frame && to.depth == from.depth + from.delta;
  }
  std::int32_t widthAt(std::uint32_t frame, std::int32_t depth) const;
  // Which entries of its window every way into each block leaves small;
  // `verified`: with each loop head's prologue making sure of what the
  // pass without found (see emitPrologue). Likewise for the cells.
  void findSmall(bool verified);
  // Whether a head is one that its frame goes back to: its prologue then
  // makes sure of what its frame's ways in know (see emitPrologue).
  static bool loopHead(const Block& b) { return b.head && !b.preds.empty(); }
  // Which blocks enter a loop inside their frame (see Block::loopEntry),
  // by the dominators of each frame's blocks from its head.
  void findLoopEntries();
  // The blocks from the ways back to `start` (its preds not among its
  // entries), through their preds, to it, ascending.
  std::vector<std::uint32_t> loopBody(std::uint32_t start) const;
  // Whether the way from `from` into `to` makes sure of what the passes of
  // the loop that `to` enters know (`to` a loop's entry or a loop head).
  static bool entersLoop(const Block& to, std::uint32_t from) {
    return std::find(to.entries.begin(), to.entries.end(), from) != to.entries.end();
  }
  // Which cells at constant addresses every way into each block knows (read
  // or written since the frame's head; a store at a computed address keeps
  // them): they are held in registers of their own between blocks. And
  // whether every way in has made a store: the store limit is then known
  // not to be 0.
  void findCells(bool verified);
  // Which constant cells every way into each block has found below the
  // readable length (a load or store there passed): the readable length
  // only grows against compiled code, so a store at a computed address
  // keeps them. A loop head's prologue makes sure of what its frame's ways
  // back know.
  void findReadableCells();
  // The ranges of window entries at each block's start (loop counters; see
  // counter_ranges.cpp). A side entry makes sure of them.
  void findCounterRanges();
  // The bounds of the cells that loops hold and do not change, at the
  // loops' blocks, and the cells that their loads at a counter plus a
  // constant reach, at their entries (see cell_bounds.cpp).
  void findCellBounds();
  // The blocks of the loop that the loop's entry or loop head at `start`
  // begins: those that reach one of its ways back without going through
  // it. False when one of them is a head of its own.
  bool loopBlocks(std::uint32_t start, std::set<std::uint32_t>& loop) const;
  bool covers(const Known& k, const Block& b) const {
    return k.lo <= b.depth - b.below && k.hi >= b.depth + b.above;
  }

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
  std::map<std::uint32_t, Block> blocks_;
  std::unordered_set<std::uint32_t> heads_;
  std::map<std::pair<std::uint32_t, std::int32_t>, std::int32_t> width_;
  std::unordered_map<std::uint32_t, std::int32_t> room_;  // the most room each frame's blocks need
};

}  // namespace quorin::tier
