// The analyses in the order they run (tier/README.md, stages 1 to 10), and
// the view of each block that the emitter reads.
#include "tier/region_analysis.hpp"

#include <optional>
#include <utility>

namespace quorin::tier {

bool RegionAnalysis::analyse() {
  findRegion();
  if (order_.empty()) return false;
  findLeaders();
  findFrames();
  findLoopEntries();
  const RegionShape& region = *this;
  StackBounds stack = findKnown(region);
  // Stages 6 and 7 run first with a loop head's prologue knowing nothing,
  // then with it making sure of what that found its head to know (see
  // emitPrologue).
  SmallEntries firstSmall = findSmall(region, stack.widths, std::nullopt);
  SmallEntries small = findSmall(region, stack.widths, std::move(firstSmall));
  HeldCells firstCells = findCells(region, std::nullopt);
  HeldCells cells = findCells(region, std::move(firstCells));
  CounterRanges ranges = findCounterRanges(region, stack.widths);
  LoopCellBounds bounds = findCellBounds(region, cells, ranges);
  const ReadableCells readable = findReadableCells(region, bounds);

  // Each block: its shape and its facts, taken from the shapes and the
  // tables (nothing reads them after this; the shapes are cleared, so that
  // nothing can).
  widths_ = std::move(stack.widths);
  for (auto& [start, shape] : shapes_) {
    const std::uint32_t k = shape.index;
    Block& b = analysed_.emplace_hint(analysed_.end(), start, Block{})->second;
    static_cast<BlockShape&>(b) = std::move(shape);
    b.known = stack.known[k];
    b.checks = stack.checks[k];
    b.prologue = stack.prologue[k];
    b.small = std::move(small[k]);
    b.cells = std::move(cells[k].cells);
    b.limitSet = cells[k].limitSet;
    b.ranges = std::move(ranges[k]);
    b.cellBounds = std::move(bounds.cellBounds[k]);
    b.readableCells = readable[k];
  }
  shapes_.clear();
  return true;
}

}  // namespace quorin::tier
