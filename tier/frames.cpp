// The blocks of a region and their frames: where each block ends and goes
// on to, the frame it belongs to and its depth there, the blocks of its
// frame that go on to it, and the window each depth reads.
#include "tier/region_analysis.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace quorin::tier {

void RegionShape::findFrames() {
  for (const std::uint32_t p : order_) {
    if (!leader(p)) continue;
    BlockShape b;
    b.start = p;
    b.end = blockEnd(p, b.below, b.above, &b.delta);
    const std::uint32_t last = b.end - 1;
    const Opcode op = opAt(code_, last);
    std::uint32_t target = 0;
    const bool resolved = targetOf(code_, last, target) && inRegion(target);
    switch (op) {
      case Opcode::Jump:
        if (resolved) b.next.push_back(target);
        break;
      case Opcode::IfZero:
      case Opcode::IfNegative:
        if (resolved) b.next.push_back(target);
        if (inRegion(b.end)) b.next.push_back(b.end);
        break;
      case Opcode::Call:
        // The callee and the return point start frames of their own.
        if (resolved) heads_.insert(target);
        if (inRegion(b.end)) heads_.insert(b.end);
        break;
      case Opcode::Return:
        break;
      default:
        if (inRegion(b.end)) b.next.push_back(b.end);
        break;
    }
    shapes_.emplace(p, std::move(b));
  }
  std::uint32_t index = 0;
  for (auto& entry : shapes_) entry.second.index = index++;
  assignFrames();
  for (auto& [start, b] : shapes_) {
    for (const std::uint32_t n : b.next) {
      BlockShape& t = shapes_.at(n);
      if (internalEdge(b, t)) t.preds.push_back(start);
    }
    // A window holds what the blocks at its depth read from below.
    auto& w = width_[{b.frame, b.depth}];
    w = std::max(w, std::min(kMaxWindow, b.below));
    auto& room = room_[b.frame];
    room = std::max(room, b.depth + b.above);
    b.roomFirst = b.head && std::find(returnPoints_.begin(), returnPoints_.end(), start) != returnPoints_.end();
  }
}


// Heads start frames at depth 0; every other block takes the frame and
// depth of the blocks that go on to it. The frames are found one at a time,
// the call targets' first, then the return points' (in the order of their
// positions), and last the region's entry's when none of them reaches it,
// each through every block it reaches that no frame found before has
// taken: a loop that does not pass through a head is thus taken whole by
// the first frame that reaches it. A block that a later frame reaches too
// keeps its frame and is entered from the other through its side entry
// (the region's entry, when another frame has taken it, is entered from
// the run loop through its side entry too); one that its own frame
// reaches at two different depths becomes a head (then everything is
// assigned afresh).
void RegionShape::assignFrames() {
  for (;;) {
    for (auto& entry : shapes_) {
      entry.second.framed = false;
      entry.second.side = false;
      entry.second.head = heads_.count(entry.first) != 0;
    }
    std::vector<std::uint32_t> heads(heads_.begin(), heads_.end());
    const std::unordered_set<std::uint32_t> points(returnPoints_.begin(), returnPoints_.end());
    auto rank = [&](std::uint32_t h) { return h == entry_ ? 2 : points.count(h) != 0 ? 1 : 0; };
    std::sort(heads.begin(), heads.end(), [&](std::uint32_t a, std::uint32_t b) {
      return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    if (!heads_.count(entry_)) heads.push_back(entry_);
    bool again = false;
    for (const std::uint32_t h : heads) {
      BlockShape& hb = shapes_.at(h);
      if (h == entry_ && !hb.head) {
        if (hb.framed) {
          hb.side = true;
          continue;
        }
        heads_.insert(h);
        hb.head = true;
      }
      hb.frame = h;
      hb.depth = 0;
      hb.framed = true;
      std::vector<std::uint32_t> work{h};
      while (!work.empty() && !again) {
        const BlockShape& b = shapes_.at(work.back());
        work.pop_back();
        for (const std::uint32_t n : b.next) {
          BlockShape& t = shapes_.at(n);
          if (t.head) continue;
          if (!t.framed) {
            t.frame = b.frame;
            t.depth = b.depth + b.delta;
            t.framed = true;
            work.push_back(n);
          } else if (t.frame != b.frame) {
            t.side = true;
          } else if (t.depth != b.depth + b.delta) {
            heads_.insert(n);
            again = true;
            break;
          }
        }
      }
      if (again) break;
    }
    // A block that no head reaches (none: every block is reached from the
    // entry) would start a frame of its own.
    for (auto& entry : shapes_) {
      if (!entry.second.framed && !again) {
        heads_.insert(entry.first);
        again = true;
      }
    }
    if (!again) return;
  }
}

std::int32_t widthAt(const Widths& widths, std::uint32_t frame, std::int32_t depth) {
  const auto it = widths.find({frame, depth});
  return it == widths.end() ? 0 : it->second;
}

}  // namespace quorin::tier
