// What the tier knows of a region before it emits it: the frames its
// blocks belong to and their depths, the window each depth keeps in
// registers, which window entries and constant cells are known small on
// every way into a block, and which stack bounds every way in has checked.
#include "tier/region_compiler.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace quorin::tier {

void RegionCompiler::findFrames() {
  for (const std::uint32_t p : order_) {
    if (!leader(p)) continue;
    Block b;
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
    blocks_.emplace(p, std::move(b));
  }
  assignFrames();
  for (auto& [start, b] : blocks_) {
    for (const std::uint32_t n : b.next) {
      Block& t = blocks_.at(n);
      if (internalEdge(b, t)) t.preds.push_back(start);
    }
    // A window holds what the blocks at its depth read from below.
    auto& w = width_[{b.frame, b.depth}];
    w = std::max(w, std::min(kMaxWindow, b.below));
    auto& room = room_[b.frame];
    room = std::max(room, b.depth + b.above);
  }
  findLoopEntries();
  findKnown();
  // First with a loop head's prologue knowing nothing, then with it making
  // sure of what that found its head to know (see emitPrologue).
  findSmall(false);
  findSmall(true);
  findCells(false);
  findCells(true);
  findRanges();
  findCellBounds();
  findBounds();
}

// Each frame's dominators from its head, in reverse postorder over the
// ways its blocks go on to one another (the iterative intersection of the
// preds' dominators). A pred that a block dominates comes back to it round
// a loop; a block with such a pred and one it does not dominate is a
// loop's entry, and the others are the ways into the loop. A loop head's
// preds before it go into the loop too (an outer loop's way back round).
void RegionCompiler::findLoopEntries() {
  std::map<std::uint32_t, std::vector<std::uint32_t>> frames;  // each frame's blocks in reverse postorder
  for (const auto& [start, b] : blocks_) {
    if (!b.head || frames.count(start) != 0) continue;
    std::vector<std::uint32_t>& rpo = frames[start];
    std::unordered_set<std::uint32_t> seen{start};
    // Depth first, each block with the index of its next successor to
    // visit; a block goes out when all of them are done.
    std::vector<std::pair<std::uint32_t, std::size_t>> work{{start, 0}};
    while (!work.empty()) {
      auto& [at, next] = work.back();
      const Block& from = blocks_.at(at);
      if (next < from.next.size()) {
        const std::uint32_t n = from.next[next++];
        if (internalEdge(from, blocks_.at(n)) && seen.insert(n).second) work.emplace_back(n, 0);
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
        for (const std::uint32_t p : blocks_.at(rpo[k]).preds) {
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
    Block& h = blocks_.at(head);
    std::vector<std::uint32_t> before;
    for (const std::uint32_t p : h.preds) {
      if (p < head) before.push_back(p);
    }
    h.entries = before.size() < h.preds.size() ? before : std::vector<std::uint32_t>{};
    for (std::size_t k = 1; k < rpo.size(); ++k) {
      Block& b = blocks_.at(rpo[k]);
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

std::vector<std::uint32_t> RegionCompiler::loopBody(std::uint32_t start) const {
  const Block& entry = blocks_.at(start);
  std::set<std::uint32_t> body{start};
  std::vector<std::uint32_t> work;
  for (const std::uint32_t p : entry.preds) {
    if (!entersLoop(entry, p) && body.insert(p).second) work.push_back(p);
  }
  while (!work.empty()) {
    const std::uint32_t at = work.back();
    work.pop_back();
    for (const std::uint32_t p : blocks_.at(at).preds) {
      if (body.insert(p).second) work.push_back(p);
    }
  }
  return std::vector<std::uint32_t>(body.begin(), body.end());
}

namespace {

// At most kMaxKnownCells cells, ascending: those of `first` (the last of
// them when there are more), then the lowest of `rest`. A block keeps the
// cells it reads and writes itself before those it was entered with, and
// the way into a loop those of the loop's passes: a loop that uses as many
// cells as there are registers for them keeps its own.
std::vector<std::int64_t> keepCells(const std::vector<std::int64_t>& first, std::vector<std::int64_t> rest) {
  std::vector<std::int64_t> kept;
  for (auto c = first.rbegin(); c != first.rend() && kept.size() < kMaxKnownCells; ++c) {
    if (std::find(kept.begin(), kept.end(), *c) == kept.end()) kept.push_back(*c);
  }
  std::sort(rest.begin(), rest.end());
  for (const std::int64_t c : rest) {
    if (kept.size() == kMaxKnownCells) break;
    if (std::find(kept.begin(), kept.end(), c) == kept.end()) kept.push_back(c);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace

void RegionCompiler::findCells(bool verified) {
  for (auto& entry : blocks_) {
    Block& b = entry.second;
    if (verified && loopHead(b)) continue;  // from what it knew without
    b.cells.clear();
    b.limitSet = false;
    b.allCells = !b.head || loopHead(b);
  }
  bool changed = true;
  while (changed) {
    changed = false;
    for (const auto& [start, b] : blocks_) {
      for (int copy = 0; copy < ((loopHead(b) || b.loopEntry) && !verified ? 2 : 1); ++copy) {
        if (copy == 0 && b.allCells) continue;  // not reached yet
        std::vector<std::int64_t> accessed;  // in the order of their last access
        bool limit = copy == 0 && b.limitSet;
        auto constantCell = [](const std::optional<std::int64_t>& a) {
          return a.has_value() && *a >= 0 && *a < (std::int64_t{1} << 28);
        };
        forEachAccess(code_, b.start, b.end, [&](Opcode op, std::optional<std::int64_t> a) {
          // Past a store the store limit is known not to be 0: only the
          // run loop changes it. A store at a computed address keeps the
          // cells known: its code sets the register of the cell it may be
          // at.
          if (op != Opcode::Retrieve) limit = true;
          if (!constantCell(a)) return;
          accessed.erase(std::remove(accessed.begin(), accessed.end(), *a), accessed.end());
          accessed.push_back(*a);
        });
        const std::vector<std::int64_t> known =
            keepCells(accessed, copy == 0 ? b.cells : std::vector<std::int64_t>{});
        for (const std::uint32_t n : b.next) {
          Block& t = blocks_.at(n);
          if (!internalEdge(b, t)) continue;
          // The way into a loop makes sure of what its passes know: first
          // found without it, then added to what it knows itself.
          std::vector<std::int64_t> in = known;
          bool inLimit = limit;
          // What a loop's passes leave when its entry knows nothing goes
          // round the loop only: no way out of it starts there once the
          // ways in make sure of what the passes leave.
          if (copy == 1 && b.loopEntry && !std::binary_search(b.body.begin(), b.body.end(), n)) continue;
          if (entersLoop(t, start)) {
            // A loop head keeps what its passes know.
            if (!verified || t.head) continue;
            in = keepCells(t.passCells, known);
            inLimit = limit || t.passLimit;
          }
          std::vector<std::int64_t> both;
          if (t.allCells) {
            both = in;
          } else {
            std::set_intersection(t.cells.begin(), t.cells.end(), in.begin(), in.end(), std::back_inserter(both));
          }
          const bool bothLimit = inLimit && (t.allCells || t.limitSet);
          if (t.allCells || both != t.cells || bothLimit != t.limitSet) {
            t.cells = both;
            t.limitSet = bothLimit;
            t.allCells = false;
            changed = true;
          }
        }
      }
    }
  }
  // A block that nothing reaches knows nothing.
  for (auto& entry : blocks_) {
    if (entry.second.allCells) {
      entry.second.cells.clear();
      entry.second.limitSet = false;
      entry.second.allCells = false;
    }
  }
  if (verified) return;
  for (auto& entry : blocks_) {
    Block& b = entry.second;
    if (!b.loopEntry) continue;
    b.passCells = b.cells;
    b.passLimit = b.limitSet;
  }
}

// From the most (every window entry small) down to the fixed point: each
// block, entered with its window's entries as known, leaves at its end
// what its instructions make of them (a pushed constant, a result, an
// entry that Dup tested are small; an entry read from memory is not known
// to be), and each block keeps only what every way into it leaves small.
// Nothing is known of what a head's prologue loads; a head that its frame
// goes back to is found twice: first entered from its prologue knowing
// nothing too, which leaves it what its frame's passes alone make small;
// then its prologue makes sure of that, and the rest is found again from
// it (an entry that a loop only carries round is then not taken as small).
void RegionCompiler::findSmall(bool verified) {
  for (auto& [start, b] : blocks_) {
    if (verified && loopHead(b)) continue;  // from what it knew without
    b.small = std::vector<bool>(static_cast<std::size_t>(widthAt(b.frame, b.depth)), !b.head || loopHead(b));
  }
  bool changed = true;
  while (changed) {
    changed = false;
    for (const auto& [start, b] : blocks_) {
      // Without its prologue's checks, a head that its frame goes back to
      // is also entered from its prologue knowing nothing of its window.
      for (int copy = 0; copy < (loopHead(b) && !verified ? 2 : 1); ++copy) {
        const std::vector<bool> entry = copy == 0 ? b.small : std::vector<bool>(b.small.size(), false);
        // Positions from `low` up; below it nothing is known.
        std::int32_t low = b.depth - static_cast<std::int32_t>(entry.size());
        std::vector<bool> st = entry;
        auto pop = [&] {
          if (st.empty()) {
            --low;
            return false;
          }
          const bool v = st.back();
          st.pop_back();
          return v;
        };
        for (std::uint32_t p = b.start; p < b.end; ++p) {
          const Opcode op = opAt(code_, p);
          switch (op) {
            case Opcode::Push: st.push_back(true); break;
            case Opcode::Dup:
              pop();
              st.push_back(true);
              st.push_back(true);
              break;
            case Opcode::Swap: {
              const bool top = pop();
              const bool under = pop();
              st.push_back(top);
              st.push_back(under);
              break;
            }
            case Opcode::Plus:
            case Opcode::Minus:
            case Opcode::Times:
            case Opcode::Divide:
            case Opcode::Modulo:
              pop();
              pop();
              st.push_back(true);
              break;
            case Opcode::Retrieve:
              pop();
              st.push_back(true);
              break;
            default:
              // Anything else takes its operands and leaves nothing known.
              for (std::uint32_t k = 0; k < info(op).values; ++k) pop();
              for (std::uint32_t k = 0; k < info(op).leaves; ++k) st.push_back(false);
              break;
          }
        }
        for (const std::uint32_t n : b.next) {
          Block& t = blocks_.at(n);
          if (!internalEdge(b, t)) continue;
          std::vector<bool>& into = t.small;
          const std::int32_t first = t.depth - static_cast<std::int32_t>(into.size());
          for (std::size_t k = 0; k < into.size(); ++k) {
            const std::int32_t q = first + static_cast<std::int32_t>(k);
            const bool known = q >= low && q - low < static_cast<std::int32_t>(st.size()) &&
                               st[static_cast<std::size_t>(q - low)];
            if (into[k] && !known) {
              into[k] = false;
              changed = true;
            }
          }
        }
      }
    }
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
void RegionCompiler::assignFrames() {
  for (;;) {
    for (auto& entry : blocks_) {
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
      Block& hb = blocks_.at(h);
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
        const Block& b = blocks_.at(work.back());
        work.pop_back();
        for (const std::uint32_t n : b.next) {
          Block& t = blocks_.at(n);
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
    for (auto& entry : blocks_) {
      if (!entry.second.framed && !again) {
        heads_.insert(entry.first);
        again = true;
      }
    }
    if (!again) return;
  }
}

std::int32_t RegionCompiler::widthAt(std::uint32_t frame, std::int32_t depth) const {
  const auto it = width_.find({frame, depth});
  return it == width_.end() ? 0 : it->second;
}

// A head's prologue checks the head's own needs, that its window's entries
// exist, and room for the most that its frame's blocks need (a stack
// without that room is grown by the run loop, so that asking for more
// than the head needs costs nothing but that).
Known RegionCompiler::prologueKnown(const Block& b) const {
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
void RegionCompiler::findKnown() {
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
