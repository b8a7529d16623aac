// Which stack positions every way into each block has checked exist and
// fit (made sure of on a way in by emitStackCheck, fact_checks.cpp).
#include "tier/region_analysis.hpp"

#include <algorithm>
#include <optional>

namespace quorin::tier {

// A head's prologue checks the head's own needs, that its window's entries
// exist, and room for the most that its frame's blocks need (a stack
// without that room is grown by the run loop, so that asking for more
// than the head needs costs nothing but that).
static Known prologueKnown(const RegionShape& region, const Widths& widths, const BlockShape& b) {
  Known k;
  k.lo = std::min({0, -b.below, -widthAt(widths, b.frame, 0)});
  k.hi = std::max(0, b.above);
  const std::optional<std::int32_t> room = region.room(b.frame);
  if (room) k.hi = std::max(k.hi, std::min(*room, b.above + kMaxRoom));
  return k;
}

// What is known of the bounds after each block's checks: its own needs
// and what every way into it knew (a must property, from the most and
// down to the fixed point). A window's entries must be known to exist at
// the end of every block that goes on into it: a window that would hold
// more is narrowed, and the property found again.
StackBounds findKnown(const RegionShape& region) {
  StackBounds out;
  out.widths = region.readWidths();
  const std::size_t blocks = region.shapes().size();
  BlockTable<Known>& known = out.known;
  for (;;) {
    known.assign(blocks, Known{});
    bool changed = true;
    while (changed) {
      changed = false;
      for (const auto& [start, b] : region.shapes()) {
        Known in = b.head ? prologueKnown(region, out.widths, b) : Known{};
        for (const std::uint32_t p : b.preds) {
          const Known& k = known[region.shape(p).index];
          in.lo = std::max(in.lo, k.lo);
          in.hi = std::min(in.hi, k.hi);
        }
        in.lo = std::min(in.lo, b.depth - b.below);
        in.hi = std::max(in.hi, b.depth + b.above);
        if (!(in == known[b.index])) {
          known[b.index] = in;
          changed = true;
        }
      }
    }
    bool narrowed = false;
    for (const auto& [start, b] : region.shapes()) {
      for (const std::uint32_t n : b.next) {
        const BlockShape& t = region.shape(n);
        if (!RegionShape::internalEdge(b, t)) continue;
        auto it = out.widths.find({t.frame, t.depth});
        const std::int32_t most = std::max(0, t.depth - known[b.index].lo);
        if (it != out.widths.end() && it->second > most) {
          it->second = most;
          narrowed = true;
        }
      }
    }
    if (!narrowed) break;
  }
  out.checks.assign(blocks, false);
  out.prologue.assign(blocks, Known{});
  for (const auto& [start, b] : region.shapes()) {
    bool checks = false;
    for (const std::uint32_t p : b.preds) checks = checks || !RegionShape::covers(known[region.shape(p).index], b);
    out.checks[b.index] = checks;
    if (b.head) out.prologue[b.index] = prologueKnown(region, out.widths, b);
  }
  return out;
}

}  // namespace quorin::tier
