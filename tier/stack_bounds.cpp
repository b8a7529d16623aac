// Which stack positions every way into each block has checked exist and
// fit (made sure of on a way in by emitStackCheck, fact_checks.cpp).
#include "tier/region_analysis.hpp"

#include <algorithm>

namespace quorin::tier {

// A head's prologue checks the head's own needs, that its window's entries
// exist, and room for the most that its frame's blocks need (a stack
// without that room is grown by the run loop, so that asking for more
// than the head needs costs nothing but that).
Known RegionAnalysis::prologueKnown(const Block& b) const {
  Known k;
  k.lo = std::min({0, -b.below, -widthAt(b.frame, 0)});
  k.hi = std::max(0, b.above);
  const auto it = room_.find(b.frame);
  if (it != room_.end()) k.hi = std::max(k.hi, std::min(it->second, b.above + kMaxRoom));
  return k;
}

// What is known of the bounds after each block's checks: its own needs
// and what every way into it knew (a must property, from the most and
// down to the fixed point). A window's entries must be known to exist at
// the end of every block that goes on into it: a window that would hold
// more is narrowed, and the property found again.
void RegionAnalysis::findKnown() {
  for (;;) {
    for (auto& entry : blocks_) entry.second.known = Known{};
    bool changed = true;
    while (changed) {
      changed = false;
      for (auto& [start, b] : blocks_) {
        Known in = b.head ? prologueKnown(b) : Known{};
        for (const std::uint32_t p : b.preds) {
          const Known& k = blocks_.at(p).known;
          in.lo = std::max(in.lo, k.lo);
          in.hi = std::min(in.hi, k.hi);
        }
        in.lo = std::min(in.lo, b.depth - b.below);
        in.hi = std::max(in.hi, b.depth + b.above);
        if (!(in == b.known)) {
          b.known = in;
          changed = true;
        }
      }
    }
    bool narrowed = false;
    for (auto& [start, b] : blocks_) {
      for (const std::uint32_t n : b.next) {
        const Block& t = blocks_.at(n);
        if (!internalEdge(b, t)) continue;
        auto it = width_.find({t.frame, t.depth});
        const std::int32_t most = std::max(0, t.depth - b.known.lo);
        if (it != width_.end() && it->second > most) {
          it->second = most;
          narrowed = true;
        }
      }
    }
    if (!narrowed) break;
  }
  for (auto& [start, b] : blocks_) {
    b.checks = false;
    for (const std::uint32_t p : b.preds) b.checks = b.checks || !covers(blocks_.at(p).known, b);
  }
}

}  // namespace quorin::tier
