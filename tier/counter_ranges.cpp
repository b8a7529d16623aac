// The ranges of window entries at each block's start: the Integers that an
// entry holds on every way into the block, found from the constants pushed,
// the sums and differences with constants, and the tests of Ifs. A loop
// counter that its frame starts at a constant, moves by a constant on its
// way back and leaves the loop at a constant bound gets a range at the
// loop's blocks (its frame's Ifs cut it at the bound).
//
// What is found holds on every way into a block from its own frame; a side
// entry from another frame (or from the run loop), which reads the window
// from memory, makes sure of each range there and exits at the block's
// start when one does not hold. A return point's way back into its frame
// is such a side entry: the callee may have stored anything anywhere, and
// the entries below its stack are read again and checked again. A head
// takes no range (its prologue reads entries that nothing here has seen).
//
// A loop head that the run loop enters in the middle of its loop (the
// region's entry, which no block of its frame sets) takes for each entry
// that is not bounded what holds on every pass: what the passes bring an
// entry that each of them sets again from the others, or, for a counter
// that only counts up (or down), the nearest bound that an If of the loop
// keeps it on this side of. Its prologue makes sure of it, and exits at the
// head when the run loop's entries are outside.
//
// The ranges grow from nothing (a block not reached yet) by the hull of
// what every way in leaves; a block whose ranges keep growing is widened to
// the next constant that an If of the region compares with (or to the
// whole small range), so that the fixed point is reached in a few rounds.
#include "tier/region_analysis.hpp"

#include "tier/carry_values.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace quorin::tier {

namespace {

using Wide = WideInteger;

constexpr Interval kAny = kSmallRange;
// Offsets kept with a root: far inside the small range.
constexpr std::int64_t kMaxRootOffset = std::int64_t{1} << 40;
// Changes of a block's ranges before they are widened.
constexpr int kWidenAfter = 3;

// A stack entry as the walk through a block knows it: a root's Integer
// plus an offset (Dup copies the entry; a test of one copy bounds them all).
struct Item {
  std::size_t root;
  std::int64_t offset;
};

struct Walk {
  std::vector<Interval> roots;
  std::vector<Item> stack;

  std::size_t root(Interval r) {
    roots.push_back(r);
    return roots.size() - 1;
  }
  // The Integers of an entry, inside the small range (compiled code goes on
  // only with small values).
  Interval of(const Item& e) const {
    const Interval& r = roots[e.root];
    if (r == kAny) return kAny;
    return {std::max(r.lo + e.offset, Value::kSmallMin), std::min(r.hi + e.offset, Value::kSmallMax)};
  }
  Item fresh(Interval r) { return Item{root(r), 0}; }
  Item pop() {
    if (stack.empty()) return fresh(kAny);  // below the window: not known
    const Item e = stack.back();
    stack.pop_back();
    return e;
  }
};

bool constant(const Walk& w, const Item& e, std::int64_t& k) {
  const Interval r = w.of(e);
  if (r.lo != r.hi) return false;
  k = r.lo;
  return true;
}

// The entry plus `k`, as a root and offset where they stay small enough.
Item offsetBy(Walk& w, const Item& e, std::int64_t k) {
  const Interval r = w.roots[e.root];
  const std::int64_t sum = e.offset + k;
  if (r == kAny || sum <= -kMaxRootOffset || sum >= kMaxRootOffset) {
    const Interval was = w.of(e);
    if (was == kAny) return w.fresh(kAny);
    const Interval moved{std::max(was.lo + k, Value::kSmallMin), std::min(was.hi + k, Value::kSmallMax)};
    return w.fresh(moved.empty() ? kAny : moved);
  }
  return Item{e.root, sum};
}

// The Integers of a result of two entries.
Interval combine(Opcode op, const Interval& a, const Interval& b) {
  if (a == kAny || b == kAny || (op != Opcode::Plus && op != Opcode::Minus)) return kAny;
  const std::optional<WideInterval> r = resultOf(op, a, b);
  const Wide lo = std::max<Wide>(r->lo, Value::kSmallMin);
  const Wide hi = std::min<Wide>(r->hi, Value::kSmallMax);
  if (lo > hi) return kAny;
  return {static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi)};
}

// Bounds an entry's root by what a test of the entry found: its Integer
// lies in `r`. Returns false when no value passes.
bool restrict(Walk& w, const Item& e, Interval r) {
  Interval& root = w.roots[e.root];
  if (r.lo > Value::kSmallMin) r.lo -= e.offset;
  if (r.hi < Value::kSmallMax) r.hi -= e.offset;
  root = {std::max(root.lo, r.lo), std::min(root.hi, r.hi)};
  return !root.empty();
}

using Seeds = std::map<std::uint32_t, std::vector<Interval>>;

// The most times the seeds' refinement walks the region.
constexpr int kMaxRefineWalks = 48;

// An Integer far from every constant that `steps` holds (and from the
// small range's edges): a probe that no If's test cuts.
std::int64_t probeValue(const std::set<std::int64_t>& steps) {
  constexpr std::int64_t kClear = std::int64_t{1} << 24;
  for (std::int64_t v = std::int64_t{1} << 40;; v += std::int64_t{1} << 41) {
    const auto near = steps.lower_bound(v - kClear);
    if (near == steps.end() || *near > v + kClear) return v;
  }
}

// What a loop head that the run loop enters (a region's entry in the middle
// of its loop) takes on its way in for the entries that the gathering of
// its ways back left unbounded, found from what the ways back bring it
// (`walk(from)`: every head starting from `from`):
//  - an entry that every pass sets again from the others (an inner loop's
//    counter, set from the outer one's) takes what the ways back bring it
//    when it starts from nothing, grown until it holds;
//  - a counter that only moves one way (a probe far from every constant
//    comes back at itself or beyond, on one side only) takes the nearest
//    bound on the side it moves to that holds on every pass, which only an
//    If that stops the loop there can make so (one that its first value
//    is on the other side of: a counter counting up to a constant).
// Every head's prologue makes sure of what it takes, and exits at the head
// when the run loop's entries do not meet it.
// One entry's refinement (see refineSeeds), in at most `walks` up to
// kMaxRefineWalks walks.
void refineEntry(Seeds& seeds, std::uint32_t head, std::size_t k, const std::function<Seeds(const Seeds&)>& walk,
                 const std::set<std::int64_t>& steps, std::int64_t v, int& walks) {
  Interval& seed = seeds.at(head)[k];
  auto within = [](const Interval& in, const Interval& of) {
    return !in.empty() && in.lo >= of.lo && in.hi <= of.hi;
  };
  // Set again by every pass: from nothing, what the passes bring.
  Interval grown{1, 0};
  for (int round = 0; round < 4 && walks < kMaxRefineWalks; ++round) {
    Seeds from = seeds;
    from[head][k] = grown;
    ++walks;
    const Interval back = walk(from).at(head)[k];
    if (back.empty() || back == kAny) break;
    if (within(back, grown)) {
      seed = grown;
      break;
    }
    grown = grown.empty() ? back : hull(grown, back);
  }
  if (walks >= kMaxRefineWalks) return;
  // Moving one way: the probe comes back on one side of itself.
  const bool high = seed.hi == Value::kSmallMax, low = seed.lo == Value::kSmallMin;
  if (!high && !low) return;
  Seeds probe = seeds;
  probe[head][k] = {v, v};
  ++walks;
  const Interval back = walk(probe).at(head)[k];
  if (back.empty() || back == kAny) return;
  const bool up = back.lo == v && back.hi > v && high;
  const bool down = back.hi == v && back.lo < v && low;
  if (!up && !down) return;
  // The nearest bound that holds: an If stops the counter there.
  std::vector<std::int64_t> bounds(steps.begin(), steps.end());
  if (down) std::reverse(bounds.begin(), bounds.end());
  for (const std::int64_t b : bounds) {
    if (b == Value::kSmallMin || b == Value::kSmallMax || (up ? b < seed.lo : b > seed.hi)) continue;
    if (walks >= kMaxRefineWalks) return;
    Seeds from = seeds;
    const Interval guess = up ? Interval{seed.lo, b} : Interval{b, seed.hi};
    from[head][k] = guess;
    ++walks;
    if (within(walk(from).at(head)[k], guess)) {
      seed = guess;
      return;
    }
  }
}

void refineSeeds(Seeds& seeds, const std::function<Seeds(const Seeds&)>& walk, const std::set<std::int64_t>& steps) {
  int walks = 0;
  const std::int64_t v = probeValue(steps);
  // Each entry is tried again only once another has taken more since.
  int taken = 0;
  std::map<std::pair<std::uint32_t, std::size_t>, int> tried;
  for (auto& entry : seeds) {
    const std::uint32_t head = entry.first;
    std::vector<Interval>& seed = entry.second;
    for (std::size_t k = 0; k < seed.size(); ++k) {
      auto open = [&] { return seed[k].lo == Value::kSmallMin || seed[k].hi == Value::kSmallMax; };
      if (!open()) continue;
      const auto last = tried.find({head, k});
      if (last != tried.end() && last->second == taken) continue;
      const Interval was = seed[k];
      refineEntry(seeds, head, k, walk, steps, v, walks);
      // What this one takes may bound what the others are set from: they
      // are tried again (this one, with nothing else changed, is not).
      if (seed[k] != was) ++taken;
      tried[{head, k}] = taken;
      if (seed[k] != was) k = static_cast<std::size_t>(-1);
    }
  }
}

}  // namespace

CounterRanges findCounterRanges(const RegionShape& region, const Widths& widths) {
  const Instr* const code = region.code();
  CounterRanges ranges(region.shapes().size());
  // The blocks not reached yet (while the ranges are found).
  std::vector<bool> unreached(ranges.size(), false);
  // The constants the ranges widen to: 0 and those that an If compares
  // with (Push k; Minus; If), where a counter's range is cut.
  std::set<std::int64_t> steps{Value::kSmallMin, -1, 0, 1, Value::kSmallMax};
  for (const std::uint32_t p : region.order()) {
    if (opAt(code, p) != Opcode::Push || !region.inRegion(p + 2) || opAt(code, p + 1) != Opcode::Minus) continue;
    if (opAt(code, p + 2) != Opcode::IfZero && opAt(code, p + 2) != Opcode::IfNegative) continue;
    const Value v = code[p].pushValue();
    if (!v.isSmall()) continue;
    const std::int64_t k = v.smallValue();
    for (const std::int64_t s : {k - 1, k, k + 1}) {
      if (s >= Value::kSmallMin && s <= Value::kSmallMax) steps.insert(s);
    }
  }
  // Each end of `r` that has moved out from `was` goes on to the next
  // constant (an end that stays is kept: a counter that only counts up
  // keeps its lowest value).
  auto widen = [&](const Interval& was, const Interval& r) {
    if (r.empty() || was.empty()) return r;
    Interval out = r;
    if (r.lo < was.lo) out.lo = *std::prev(steps.upper_bound(r.lo));
    if (r.hi > was.hi) {
      const auto hi = steps.lower_bound(r.hi);
      out.hi = hi == steps.end() ? Value::kSmallMax : *hi;
    }
    return out;
  };

  std::map<std::uint32_t, int> changes;
  // What the ways into a loop head bring it, by entry, where they are
  // being gathered (see below).
  std::map<std::uint32_t, std::vector<Interval>> seeds;
  // And everything they bring, bounded or not.
  std::map<std::uint32_t, std::vector<Interval>> brought;
  bool seeding = false;
  // A head knows nothing, but for one that its frame goes back to (its
  // prologue makes sure of what its frame's ways in leave, or of its seed
  // when it has one); any other block is not reached yet.
  auto begin = [&] {
    changes.clear();
    for (const auto& [at, b] : region.shapes()) {
      const auto width = static_cast<std::size_t>(widthAt(widths, b.frame, b.depth));
      const bool open = b.head && !RegionShape::loopHead(b);
      ranges[b.index].assign(width, open ? kAny : Interval{1, 0});
      unreached[b.index] = !open;
      const auto seed = seeds.find(at);
      if (seed != seeds.end() && seed->second.size() == width) {
        ranges[b.index] = seed->second;
        unreached[b.index] = false;
      }
    }
  };
  begin();
  // The walk through block `b` from `w`, whose entries lie from `low` up
  // (positions from b's base): the entry its If tests, if any.
  auto walk = [&](const BlockShape& b, Walk& w, std::int32_t& low) {
    auto pop = [&] {
      if (w.stack.empty()) --low;
      return w.pop();
    };
    std::optional<Item> tested;
    for (std::uint32_t p = b.start; p < b.end; ++p) {
      const Opcode op = opAt(code, p);
      switch (op) {
        case Opcode::Push: {
          const Value v = code[p].pushValue();
          const std::int64_t k = v.smallValue();
          w.stack.push_back(w.fresh(!v.isSmall() ? kAny : Interval{k, k}));
          break;
        }
        case Opcode::Plus:
        case Opcode::Minus: {
          const Item r = pop();
          const Item l = pop();
          std::int64_t k = 0;
          if (constant(w, r, k)) {
            w.stack.push_back(offsetBy(w, l, op == Opcode::Plus ? k : -k));
          } else if (op == Opcode::Plus && constant(w, l, k)) {
            w.stack.push_back(offsetBy(w, r, k));
          } else {
            w.stack.push_back(w.fresh(combine(op, w.of(l), w.of(r))));
          }
          break;
        }
        case Opcode::Modulo: {
          const Item r = pop();
          pop();
          std::int64_t d = 0;
          // The floor remainder by d > 0 lies from 0 to d - 1.
          w.stack.push_back(w.fresh(constant(w, r, d) && d > 0 ? Interval{0, d - 1} : kAny));
          break;
        }
        case Opcode::IfZero:
        case Opcode::IfNegative:
          tested = pop();
          break;
        default:
          carryValues(op, pop, [&](const Item& e) { w.stack.push_back(e); }, [&] { return w.fresh(kAny); });
          break;
      }
    }
    return tested;
  };
  // What the walk through `b` leaves each block it goes on to (those of
  // its frame; with `sideOnly`, those of other frames, entered through
  // their side entries), joined into what the block has.
  auto leave = [&](const BlockShape& b, const Walk& w, std::int32_t low, std::optional<Item> tested, bool sideOnly,
                   std::set<std::uint32_t>& changed) {
    const Opcode last = opAt(code, b.end - 1);
    std::uint32_t target = 0;
    // An If whose target is still to be found runs on only when its test
    // fails (when it holds, the run loop takes the If): that way is cut too.
    const bool tests = last == Opcode::IfZero || last == Opcode::IfNegative;
    const bool branches = tests && targetOf(code, b.end - 1, target);
    // The real top at the block's end, from its base.
    const std::int32_t top = b.depth + b.delta;
    for (const std::uint32_t n : b.next) {
      const BlockShape& t = region.shape(n);
      std::vector<Interval>& has = ranges[t.index];
      if (sideOnly ? t.head || t.frame == b.frame
                   : (t.head && !RegionShape::loopHead(t)) || !RegionShape::internalEdge(b, t)) {
        continue;
      }
      // What the way to `n` leaves: the If's test bounds the entry it
      // tested (and every copy of it) on each of its ways.
      std::optional<std::vector<Interval>> out;
      for (int way = 0; way < 2; ++way) {
        const bool taken = way == 0;
        if (branches ? (taken ? n != target : n != b.end) : taken) continue;
        Walk v = w;
        // A tested entry that has no value yet (a head's entry while its
        // value is found from nothing) leaves both ways open.
        if (tests && tested.has_value() && !v.of(*tested).empty()) {
          bool passes = true;
          if (last == Opcode::IfZero) {
            if (taken) {
              passes = restrict(v, *tested, {0, 0});
            } else {
              // Not zero: a bound at zero moves in by one.
              const Interval r = v.of(*tested);
              if (r.lo == 0) passes = restrict(v, *tested, {1, Value::kSmallMax});
              if (r.hi == 0) passes = restrict(v, *tested, {Value::kSmallMin, -1});
            }
          } else {
            passes = taken ? restrict(v, *tested, {Value::kSmallMin, -1}) : restrict(v, *tested, {0, Value::kSmallMax});
          }
          if (!passes) continue;  // no value goes this way
        }
        // The target's base lies at the real top less its depth.
        std::vector<Interval> into(has.size(), kAny);
        const std::int32_t first = top - static_cast<std::int32_t>(into.size());
        for (std::size_t k = 0; k < into.size(); ++k) {
          const std::int32_t q = first + static_cast<std::int32_t>(k);
          if (q >= low && q - low < static_cast<std::int32_t>(v.stack.size())) {
            into[k] = v.of(v.stack[static_cast<std::size_t>(q - low)]);
            // An entry with no value yet (a probe's head) has none here.
            if (into[k].empty()) into[k] = Interval{1, 0};
          }
        }
        if (out) {
          for (std::size_t k = 0; k < into.size(); ++k) {
            Interval& both = (*out)[k];
            both = both.empty() ? into[k] : into[k].empty() ? both : hull(both, into[k]);
          }
        } else {
          out = into;
        }
      }
      if (!out) continue;
      const auto seed = seeding ? seeds.find(n) : seeds.end();
      if (seed != seeds.end()) {
        // Gathered, not joined: the entries that a way brings bounded.
        std::vector<Interval>& all = brought[n];
        all.resize(out->size(), Interval{1, 0});
        for (std::size_t k = 0; k < out->size(); ++k) {
          const Interval& r = (*out)[k];
          Interval& into = seed->second[k];
          if (r != kAny) into = into.empty() ? r : hull(into, r);
          if (!r.empty()) all[k] = all[k].empty() ? r : hull(all[k], r);
        }
        continue;
      }
      std::vector<Interval> both = *out;
      const bool all = unreached[t.index];
      if (!all) {
        for (std::size_t k = 0; k < both.size(); ++k) {
          both[k] = has[k].empty() ? both[k] : both[k].empty() ? has[k] : hull(has[k], both[k]);
        }
      }
      if (all || both != has) {
        if (!all && ++changes[n] > kWidenAfter) {
          for (std::size_t k = 0; k < both.size(); ++k) {
            if (both[k] != has[k]) both[k] = widen(has[k], both[k]);
          }
        }
        has = both;
        unreached[t.index] = false;
        changed.insert(n);
      }
    }
  };
  // Joins what every block reached leaves the blocks it goes on to, until
  // nothing changes: a block is walked again when what it takes has.
  auto settle = [&] {
    std::set<std::uint32_t> changed;
    for (const auto& [start, b] : region.shapes()) {
      if (!unreached[b.index]) changed.insert(start);  // reached
    }
    while (!changed.empty()) {
      const std::uint32_t start = *changed.begin();
      changed.erase(changed.begin());
      const BlockShape& b = region.shape(start);
      Walk w;
      for (const Interval& r : ranges[b.index]) w.stack.push_back(w.fresh(r));
      // Positions from `low` up are on the walk's stack.
      std::int32_t low = b.depth - static_cast<std::int32_t>(ranges[b.index].size());
      const std::optional<Item> tested = walk(b, w, low);
      leave(b, w, low, tested, false, changed);
      // A Call's return point starts a frame that knows nothing of the
      // entries below it; mostly they are those the Call left. The return
      // point's block is walked on from there, and what it leaves the
      // blocks of other frames that it goes on to is taken too (their side
      // entries make sure of it, whatever the callee did).
      const auto point = region.shapes().find(b.end);
      if (opAt(code, b.end - 1) != Opcode::Call || point == region.shapes().end() || !point->second.head) continue;
      std::int32_t below = low - (b.depth + b.delta);  // from the return point's base
      const std::optional<Item> pointTested = walk(point->second, w, below);
      leave(point->second, w, below, pointTested, true, changed);
    }
  };
  // First with the loop heads taking only what their frames leave them.
  // A loop head that its frame reaches only by its ways back (the region's
  // entry, mostly) is then entered knowing nothing, to gather what the
  // ways into it bring bounded (a counter that its frame sets to a
  // constant before the loop, below the head's base): each such head
  // starts from that seed, and everything is found again from there. What
  // is found holds on every way in from the frame, the prologue makes
  // sure of it on the others.
  settle();
  for (const auto& [at, b] : region.shapes()) {
    if (!RegionShape::loopHead(b) || !unreached[b.index]) continue;
    seeds[at].assign(ranges[b.index].size(), Interval{1, 0});
    ranges[b.index].assign(ranges[b.index].size(), kAny);
    unreached[b.index] = false;
  }
  if (!seeds.empty()) {
    seeding = true;
    settle();
    seeding = false;
    for (auto& [at, seed] : seeds) {
      for (Interval& r : seed) {
        if (r.empty()) r = kAny;
      }
    }
    // Refined apart from `seeds`, which each walk sets for begin().
    Seeds refined = seeds;
    refineSeeds(refined, [&](const Seeds& from) {
      // Every head starts from `from`; what its ways back bring it.
      const Seeds kept = seeds;
      seeds = from;
      begin();
      for (auto& [at, seed] : seeds) seed.assign(seed.size(), Interval{1, 0});
      brought.clear();
      seeding = true;
      settle();
      seeding = false;
      auto out = brought;
      for (const auto& [at, seed] : seeds) out[at].resize(seed.size(), Interval{1, 0});
      seeds = kept;
      return out;
    }, steps);
    seeds = refined;
    begin();
    settle();
  }
  // A block that its frame does not reach knows nothing (its side entry has
  // nothing to make sure of).
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    for (Interval& r : ranges[k]) {
      if (unreached[k] || r.empty()) r = kAny;
    }
  }
  return ranges;
}

}  // namespace quorin::tier
