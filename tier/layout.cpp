// Stage 11: the order blocks are emitted in, and the order they are placed
// in.
#include "tier/layout.hpp"

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace quorin::tier {

namespace {

using Blocks = std::map<std::uint32_t, Block>;

// A block that is only a resolved Jump to a block of the same frame at the
// same depth is jumped over, and so is one of Labels only that runs on into
// such a block (but where steps are counted: it takes its own).
std::uint32_t hopFrom(const Instr* code, const Blocks& blocks, bool countSteps, std::uint32_t target) {
  for (int hops = 0; hops < 8; ++hops) {
    const Block& j = blocks.at(target);
    if (j.next.empty()) break;
    const Opcode first = opAt(code, target);
    bool labels = first == Opcode::Label && !countSteps && j.next.front() == j.end;
    for (std::uint32_t q = j.start; q < j.end && labels; ++q) labels = opAt(code, q) == Opcode::Label;
    if (first != Opcode::Jump && !labels) break;
    if (!RegionShape::internalEdge(j, blocks.at(j.next.front()))) break;
    target = j.next.front();
  }
  return target;
}

// Blocks are emitted in the order of their positions, except that a block
// that only an If further up branches to (or a head of the If's frame that
// the frame goes back to), and that does not run on into the next position,
// is emitted right after the If's block, which leaves it what it knows;
// unless layoutOrder moves it, it is placed there too, and the If's test is
// turned around to run on into it (in a loop whose back edge it holds, a
// pass then takes one branch only).
std::vector<std::uint32_t> emissionOrder(const RegionShape& region, const Blocks& blocks) {
  const Instr* const code = region.code();
  std::vector<std::uint32_t> order;
  std::unordered_set<std::uint32_t> placed;
  for (const auto& entry : blocks) {
    std::uint32_t start = entry.first;
    while (placed.insert(start).second) {
      order.push_back(start);
      const Block& b = blocks.at(start);
      const std::uint32_t last = b.end - 1;
      const Opcode op = opAt(code, last);
      std::uint32_t target = 0;
      if ((op != Opcode::IfZero && op != Opcode::IfNegative) || !targetOf(code, last, target)) break;
      const auto t = blocks.find(target);
      if (t == blocks.end() || target <= start || !RegionShape::internalEdge(b, t->second)) break;
      const bool single = !t->second.head && region.waysInto(target) == 1;
      if (!single && !RegionShape::loopHead(t->second)) break;
      const Opcode tail = opAt(code, t->second.end - 1);
      if (tail != Opcode::Jump && tail != Opcode::Return && tail != Opcode::Call) break;
      start = target;
    }
  }
  return order;
}

// Where the blocks are placed in the code, from the order they are
// emitted in (which decides what an If leaves the block it runs on or
// branches to, and stays as it is). Two moves, so that a loop's common way
// runs on rather than branches:
//  - a block that the emission order puts right after an If that branches
//    to it, and that ends in a Return or a Call, goes to the end: a
//    search's base case or its way down is taken less often than the loop
//    it leaves, whose way on then runs on from the test;
//    The blocks that transfers jump over go there too;
//  - a block that ends in an If and runs on into the block placed after it
//    (a loop's test), which a block placed after it jumps back to (the
//    loop's last block), goes right after that block: a pass then takes
//    one branch, the test's way back to the top.
std::vector<std::uint32_t> layoutOrder(const Instr* code, const Blocks& blocks, const BlockTable<std::uint32_t>& hop,
                                       const std::vector<std::uint32_t>& emitted) {
  const std::size_t n = emitted.size();
  // Each block's last instruction, and the block that transfers inside its
  // frame go to instead of it, by its index in the emission order.
  std::vector<const Block*> block(n);
  std::vector<Opcode> last(n);
  std::vector<std::uint32_t> hops(n);
  std::unordered_map<std::uint32_t, std::size_t> indexOf;
  indexOf.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    block[k] = &blocks.at(emitted[k]);
    last[k] = opAt(code, block[k]->end - 1);
    hops[k] = hop[block[k]->index];
    indexOf.emplace(emitted[k], k);
  }
  auto endsInIf = [&](std::size_t k) { return last[k] == Opcode::IfZero || last[k] == Opcode::IfNegative; };
  std::vector<std::size_t> order;
  std::vector<std::size_t> cold;
  order.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::uint32_t target = 0;
    const bool branchedTo = k > 0 && endsInIf(k - 1) && targetOf(code, block[k - 1]->end - 1, target) &&
                            target == emitted[k] && block[k - 1]->end != emitted[k];
    // A block that every transfer inside its frame jumps over is placed
    // out of the way too.
    if ((branchedTo && (last[k] == Opcode::Return || last[k] == Opcode::Call)) || hops[k] != emitted[k]) {
      cold.push_back(k);
    } else {
      order.push_back(k);
    }
  }
  order.insert(order.end(), cold.begin(), cold.end());
  std::vector<std::size_t> place(n);
  for (std::size_t i = 0; i < n; ++i) place[order[i]] = i;
  // The loop tests, each with the first block placed after the block it
  // runs on into that jumps back to it (one that transfers jump over emits
  // no jump).
  constexpr std::size_t kNone = SIZE_MAX;
  std::vector<std::size_t> latch(n, kNone);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = order[i];
    std::uint32_t target = 0;
    if (last[k] != Opcode::Jump || hops[k] != emitted[k] || !targetOf(code, block[k]->end - 1, target)) continue;
    const auto to = indexOf.find(target);
    if (to == indexOf.end()) continue;
    const auto test = indexOf.find(hops[to->second]);
    if (test == indexOf.end()) continue;
    const std::size_t h = test->second;
    const Block& t = *block[h];
    if (latch[h] != kNone || !endsInIf(h) || i <= place[h] + 1 || !RegionShape::internalEdge(*block[k], t)) continue;
    if (emitted[order[place[h] + 1]] != t.end || !RegionShape::internalEdge(t, *block[indexOf.at(t.end)])) continue;
    latch[h] = k;
  }
  std::vector<std::vector<std::size_t>> after(n);
  for (std::size_t h = 0; h < n; ++h) {
    if (latch[h] != kNone) after[latch[h]].push_back(h);
  }
  std::vector<std::uint32_t> out;
  out.reserve(n);
  std::function<void(std::size_t)> put = [&](std::size_t k) {
    out.push_back(emitted[k]);
    for (const std::size_t h : after[k]) put(h);
  };
  for (const std::size_t k : order) {
    if (latch[k] == kNone) put(k);
  }
  return out;
}

}  // namespace

Layout layOut(const RegionShape& region, const Blocks& blocks, bool countSteps) {
  Layout out;
  out.hop.resize(blocks.size());
  for (const auto& [start, b] : blocks) out.hop[b.index] = hopFrom(region.code(), blocks, countSteps, start);
  out.emitted = emissionOrder(region, blocks);
  out.placed = layoutOrder(region.code(), blocks, out.hop, out.emitted);
  out.place.resize(blocks.size());
  for (std::size_t k = 0; k < out.placed.size(); ++k) out.place[blocks.at(out.placed[k]).index] = k;
  return out;
}

}  // namespace quorin::tier
