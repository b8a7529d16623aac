// The shape of a region: which positions it covers, where its blocks
// start, the ways into each position, and each block's stack needs.
#include "tier/region_analysis.hpp"

#include <algorithm>

namespace quorin::tier {

// Whether the tier performs the instruction at `p` at all.
bool compilable(const Instr* code, std::uint32_t decoded, std::uint32_t p) {
  if (p >= decoded) return false;
  switch (opAt(code, p)) {
    case Opcode::Push:
      return code[p].pushValue().isSmall();
    case Opcode::Dup:
    case Opcode::Swap:
    case Opcode::Discard:
    case Opcode::Plus:
    case Opcode::Minus:
    case Opcode::Times:
    case Opcode::Divide:
    case Opcode::Modulo:
    case Opcode::Store:
    case Opcode::Retrieve:
    case Opcode::Label:
    case Opcode::Call:
    case Opcode::Jump:
    case Opcode::IfZero:
    case Opcode::IfNegative:
    case Opcode::Return:
    case Opcode::ReadChar:
    case Opcode::OutputChar:
      return true;
    default:
      return false;
  }
}


void RegionShape::findRegion() {
  std::vector<std::uint32_t> work{entry_};
  while (!work.empty() && order_.size() < maxPositions_) {
    const std::uint32_t p = work.back();
    work.pop_back();
    if (p >= decoded_) incomplete_ = true;
    if (inRegion(p) || !compilable(code_, decoded_, p)) continue;
    region_.insert(p);
    order_.push_back(p);
    const Opcode op = opAt(code_, p);
    std::uint32_t target;
    switch (op) {
      case Opcode::Jump:
        if (targetOf(code_, p, target)) work.push_back(target);
        else incomplete_ = true;
        break;
      case Opcode::IfZero:
      case Opcode::IfNegative:
      case Opcode::Call:
        if (targetOf(code_, p, target)) work.push_back(target);
        else incomplete_ = true;
        work.push_back(p + 1);
        break;
      case Opcode::Return:
        break;
      default:
        work.push_back(p + 1);
        break;
    }
  }
  std::sort(order_.begin(), order_.end());
}

void RegionShape::findLeaders() {
  leaders_.insert(entry_);
  ways_[entry_] += 2;
  for (const std::uint32_t p : order_) {
    const Opcode op = opAt(code_, p);
    std::uint32_t target;
    if ((op == Opcode::Jump || op == Opcode::IfZero || op == Opcode::IfNegative || op == Opcode::Call) &&
        targetOf(code_, p, target)) {
      ++ways_[target];
      if (inRegion(target)) leaders_.insert(target);
    }
    if (op == Opcode::Call) ways_[p + 1] += 2;
    if (op != Opcode::Jump && op != Opcode::Call && op != Opcode::Return) ++ways_[p + 1];
    if (op == Opcode::Call && inRegion(p + 1)) returnPoints_.push_back(p + 1);
    if (isTransfer(op) && inRegion(p + 1)) leaders_.insert(p + 1);
    if (p == 0 || !inRegion(p - 1)) leaders_.insert(p);
  }
}

std::uint32_t RegionShape::blockEnd(std::uint32_t start, std::int32_t& below, std::int32_t& above,
                                       std::int32_t* delta) const {
  std::int32_t depth = 0;
  below = 0;
  above = 0;
  std::uint32_t p = start;
  for (;;) {
    const Opcode op = opAt(code_, p);
    const auto& i = info(op);
    below = std::max(below, static_cast<std::int32_t>(i.values) - depth);
    depth += static_cast<std::int32_t>(i.leaves) - static_cast<std::int32_t>(i.values);
    above = std::max(above, depth);
    ++p;
    if (isTransfer(op) || !inRegion(p) || leader(p)) {
      if (delta != nullptr) *delta = depth;
      return p;
    }
  }
}

}  // namespace quorin::tier
