// The constant cells that every way into a block has found below the
// readable length (a load or a store at them passed). While compiled code
// runs the readable length only grows, so what a block learns holds for
// every block after it, across stores at any address (which make the
// cells known in registers forget their values, not their bounds).
//
// A block is found to know what every way into it from its own frame
// leaves; a side entry into it from another frame (or from the run loop)
// makes sure of that. A loop head is also entered through its prologue,
// from outside compiled code or from another frame, knowing nothing. Its
// prologue makes sure of what its frame's ways back into it know, so that
// both ways in know it:
// otherwise what a loop learns on every pass would be lost where its first
// pass and the later ones meet. Those facts are found from none upwards:
// with each loop head taking what its frame's ways back leave when the
// heads take the facts found before, until no head learns more. Every head
// then knows at most what all its ways in leave (its prologue by its
// check). A loop's entry inside a frame (BlockShape::loopEntry) is found the
// same way: the ways into the loop make sure of what its passes leave.
// Both also take the cells that the loop's loads at a counter reach
// (LoopCellBounds::passReadable): what a way in makes sure of holds on every pass,
// as the readable length only grows.
#include "tier/region_analysis.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace quorin::tier {

namespace {

// Constant cells that the bounds follow: those addressed by displacement.
constexpr std::int64_t kBoundedCells = std::int64_t{1} << 28;
constexpr int kMaxBoundRounds = 64;

// The cells below it lie below the readable length.
struct ReadableBelow {
  std::int64_t readable = 0;
  bool operator==(const ReadableBelow&) const = default;
};

ReadableBelow meet(const ReadableBelow& a, const ReadableBelow& b) { return ReadableBelow{std::min(a.readable, b.readable)}; }

}  // namespace

// What running through the block from `in` leaves known.
static ReadableBelow readableAfter(const Instr* code, const BlockShape& b, ReadableBelow known) {
  // A load run past read a cell below the readable length; a store run
  // past stored in place, so the readable length is past its cell.
  forEachAccess(code, b.start, b.end, [&](Opcode, std::optional<std::int64_t> a) {
    if (a.has_value() && *a >= 0 && *a < kBoundedCells) known.readable = std::max(known.readable, *a + 1);
  });
  return known;
}

// What a block learns holds for every block after it (rule 5).
ReadableCells findReadableCells(const RegionShape& region, const LoopCellBounds& bounds) {
  const Instr* const code = region.code();
  ReadableCells readable(region.shapes().size(), 0);
  // The blocks not reached yet (while the cells are found).
  std::vector<bool> unreached(readable.size(), false);
  // What each loop head takes as known (its prologue's check); every
  // other head knows nothing.
  std::map<std::uint32_t, ReadableBelow> heads;
  for (const auto& [start, b] : region.shapes()) {
    if (RegionShape::loopHead(b) || b.loopEntry) heads[start] = ReadableBelow{bounds.passReadable[b.index]};
  }
  // The heads' facts grow with every round (each block's are monotone in
  // them); a bound on the rounds is only a safeguard, past which no head
  // takes anything as known.
  for (int round = 0;; ++round) {
    // Every block but a head starts from everything (not reached yet) and
    // keeps what every way in leaves.
    for (const auto& [start, b] : region.shapes()) {
      const auto h = heads.find(start);
      const ReadableBelow in = h != heads.end() ? h->second : ReadableBelow{};
      readable[b.index] = in.readable;
      unreached[b.index] = !b.head;
    }
    bool changed = true;
    while (changed) {
      changed = false;
      for (const auto& [start, b] : region.shapes()) {
        if (unreached[b.index]) continue;  // not reached yet
        const ReadableBelow after = readableAfter(code, b, ReadableBelow{readable[b.index]});
        for (const std::uint32_t n : b.next) {
          const BlockShape& t = region.shape(n);
          // A head is entered from its frame at its prologue; any other
          // block from another frame (or from the run loop) through its
          // side entry, which makes sure of what its frame knows. A way
          // into a loop inside the frame makes sure of what its passes
          // know.
          if (t.head || !RegionShape::internalEdge(b, t)) continue;
          const ReadableBelow out = RegionShape::entersLoop(t, start)
                                        ? ReadableBelow{std::max(after.readable, heads.at(n).readable)}
                                        : after;
          const bool all = unreached[t.index];
          const ReadableBelow both = all ? out : meet(ReadableBelow{readable[t.index]}, out);
          if (all || both != ReadableBelow{readable[t.index]}) {
            readable[t.index] = both.readable;
            unreached[t.index] = false;
            changed = true;
          }
        }
      }
    }
    if (round == kMaxBoundRounds) break;
    // What the ways back into each head leave, from the blocks reached.
    bool learnt = false;
    for (auto& [start, known] : heads) {
      std::optional<ReadableBelow> back;
      const BlockShape& h = region.shape(start);
      for (const std::uint32_t p : h.preds) {
        if (RegionShape::entersLoop(h, p)) continue;
        const BlockShape& from = region.shape(p);
        if (unreached[from.index]) continue;
        const ReadableBelow out = readableAfter(code, from, ReadableBelow{readable[from.index]});
        back = back ? meet(*back, out) : out;
      }
      // And what the loop's loads at a counter reach (its ways in make
      // sure of it too).
      const ReadableBelow now{std::max(back.value_or(ReadableBelow{}).readable, bounds.passReadable[h.index])};
      if (now != known) {
        known = now;
        learnt = true;
      }
    }
    if (!learnt) break;
    if (round + 1 == kMaxBoundRounds) {
      for (auto& [start, known] : heads) known = ReadableBelow{bounds.passReadable[region.shape(start).index]};
    }
  }
  // A block that nothing reaches knows nothing.
  for (std::size_t k = 0; k < readable.size(); ++k) {
    if (unreached[k]) readable[k] = 0;
  }
  return readable;
}

}  // namespace quorin::tier
