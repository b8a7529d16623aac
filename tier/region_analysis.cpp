// The analyses in the order they run (tier/README.md, stages 1 to 10), and
// the view of each block that the emitter reads.
#include "tier/region_analysis.hpp"

namespace quorin::tier {

bool RegionAnalysis::analyse() {
  findRegion();
  if (order_.empty()) return false;
  findLeaders();
  findFrames();
  findLoopEntries();
  const RegionShape& region = *this;
  const StackBounds stack = findKnown(region);
  // Stages 6 and 7 run first with a loop head's prologue knowing nothing,
  // then with it making sure of what that found its head to know (see
  // emitPrologue).
  const SmallEntries firstSmall = findSmall(region, stack.widths, nullptr);
  const SmallEntries small = findSmall(region, stack.widths, &firstSmall);
  const HeldCells firstCells = findCells(region, nullptr);
  const HeldCells cells = findCells(region, &firstCells);
  const CounterRanges ranges = findCounterRanges(region, stack.widths);
  const LoopCellBounds bounds = findCellBounds(region, cells, ranges);
  const ReadableCells readable = findReadableCells(region, bounds);

  widths_ = stack.widths;
  for (const auto& [start, shape] : shapes_) {
    Block& b = analysed_[start];
    static_cast<BlockShape&>(b) = shape;
    b.known = stack.known.at(start);
    b.checks = stack.checks.at(start);
    if (shape.head) b.prologue = stack.prologue.at(start);
    b.small = small.at(start);
    const CellFacts& held = cells.at(start);
    b.cells = held.cells;
    b.limitSet = held.limitSet;
    b.ranges = ranges.at(start);
    b.cellBounds = bounds.cellBounds.at(start);
    b.readableCells = readable.at(start);
  }
  return true;
}

}  // namespace quorin::tier
