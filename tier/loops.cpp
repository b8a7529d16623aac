// Loops inside a frame: their entries, found by the dominators of each
// frame's blocks from its head, and the blocks of each loop.
#include "tier/region_analysis.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace quorin::tier {

// Each frame's dominators from its head, in reverse postorder over the
// ways its blocks go on to one another (the iterative intersection of the
// preds' dominators). A pred that a block dominates comes back to it round
// a loop; a block with such a pred and one it does not dominate is a
// loop's entry, and the others are the ways into the loop. A loop head's
// preds before it go into the loop too (an outer loop's way back round).
void RegionShape::findLoopEntries() {
  std::map<std::uint32_t, std::vector<std::uint32_t>> frames;  // each frame's blocks in reverse postorder
  for (const auto& [start, b] : shapes_) {
    if (!b.head || frames.count(start) != 0) continue;
    std::vector<std::uint32_t>& rpo = frames[start];
    std::unordered_set<std::uint32_t> seen{start};
    // Depth first, each block with the index of its next successor to
    // visit; a block goes out when all of them are done.
    std::vector<std::pair<std::uint32_t, std::size_t>> work{{start, 0}};
    while (!work.empty()) {
      auto& [at, next] = work.back();
      const BlockShape& from = shapes_.at(at);
      if (next < from.next.size()) {
        const std::uint32_t n = from.next[next++];
        if (internalEdge(from, shapes_.at(n)) && seen.insert(n).second) work.emplace_back(n, 0);
        continue;
      }
      rpo.push_back(at);
      work.pop_back();
    }
    std::reverse(rpo.begin(), rpo.end());
  }
  for (const auto& [head, rpo] : frames) {
    std::unordered_map<std::uint32_t, std::size_t> order;
    for (std::size_t k = 0; k < rpo.size(); ++k) order[rpo[k]] = k;
    std::vector<std::size_t> idom(rpo.size(), SIZE_MAX);
    idom[0] = 0;
    auto intersect = [&](std::size_t a, std::size_t b) {
      while (a != b) {
        while (a > b) a = idom[a];
        while (b > a) b = idom[b];
      }
      return a;
    };
    bool changed = true;
    while (changed) {
      changed = false;
      for (std::size_t k = 1; k < rpo.size(); ++k) {
        std::size_t d = SIZE_MAX;
        for (const std::uint32_t p : shapes_.at(rpo[k]).preds) {
          const auto o = order.find(p);
          if (o == order.end() || idom[o->second] == SIZE_MAX) continue;
          d = d == SIZE_MAX ? o->second : intersect(d, o->second);
        }
        if (d != idom[k]) {
          idom[k] = d;
          changed = true;
        }
      }
    }
    auto dominates = [&](std::size_t a, std::size_t b) {
      for (;;) {
        if (a == b) return true;
        if (b == 0 || idom[b] == SIZE_MAX) return false;
        b = idom[b];
      }
    };
    // The head dominates every block of its frame: of its preds, those
    // before it go on into the loops it starts, the others come back.
    BlockShape& h = shapes_.at(head);
    std::vector<std::uint32_t> before;
    for (const std::uint32_t p : h.preds) {
      if (p < head) before.push_back(p);
    }
    h.entries = before.size() < h.preds.size() ? before : std::vector<std::uint32_t>{};
    for (std::size_t k = 1; k < rpo.size(); ++k) {
      BlockShape& b = shapes_.at(rpo[k]);
      bool back = false;
      std::vector<std::uint32_t> entries;
      for (const std::uint32_t p : b.preds) {
        const auto o = order.find(p);
        if (o != order.end() && dominates(k, o->second)) {
          back = true;
        } else {
          entries.push_back(p);
        }
      }
      b.loopEntry = !b.head && back && !entries.empty();
      b.entries = b.loopEntry ? entries : std::vector<std::uint32_t>{};
      b.body = b.loopEntry ? loopBody(rpo[k]) : std::vector<std::uint32_t>{};
    }
    h.body = loopBody(head);
  }
}

std::vector<std::uint32_t> RegionShape::loopBody(std::uint32_t start) const {
  const BlockShape& entry = shapes_.at(start);
  std::set<std::uint32_t> body{start};
  std::vector<std::uint32_t> work;
  for (const std::uint32_t p : entry.preds) {
    if (!entersLoop(entry, p) && body.insert(p).second) work.push_back(p);
  }
  while (!work.empty()) {
    const std::uint32_t at = work.back();
    work.pop_back();
    for (const std::uint32_t p : shapes_.at(at).preds) {
      if (body.insert(p).second) work.push_back(p);
    }
  }
  return std::vector<std::uint32_t>(body.begin(), body.end());
}

bool RegionShape::loopBlocks(std::uint32_t start, std::set<std::uint32_t>& loop) const {
  const BlockShape& entry = shapes_.at(start);
  loop = std::set<std::uint32_t>(entry.body.begin(), entry.body.end());
  return std::none_of(loop.begin(), loop.end(), [&](std::uint32_t at) {
    const BlockShape& b = shapes_.at(at);
    return (b.head && at != start) || b.frame != entry.frame;
  });
}

}  // namespace quorin::tier
