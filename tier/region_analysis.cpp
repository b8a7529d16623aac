// The analyses in the order they run, once the region and its blocks'
// starts are found (tier/README.md, stages 3 to 10).
#include "tier/region_analysis.hpp"

namespace quorin::tier {

void RegionAnalysis::analyse() {
  findFrames();
  findLoopEntries();
  findKnown();
  // First with a loop head's prologue knowing nothing, then with it making
  // sure of what that found its head to know (see emitPrologue).
  findSmall(false);
  findSmall(true);
  findCells(false);
  findCells(true);
  findCounterRanges();
  findCellBounds();
  findReadableCells();
}

}  // namespace quorin::tier
