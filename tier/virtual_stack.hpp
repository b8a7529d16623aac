#pragma once
// The stack as the block being emitted holds it: entries in registers or
// as constants (`Slot`), over the frame's window and memory (`VStack`).
#include <asmjit/x86.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "tier/interval.hpp"

namespace quorin::tier {

using namespace asmjit;

// One stack entry as emitted code holds it: a constant, or a register.
struct Slot {
  bool isConst = false;
  std::int64_t tagged = 0;  // the constant, tagged
  x86::Gp reg;
  bool small = false;       // known small (constants always are)
  // The position (from the frame's base) whose memory holds the same
  // word, or kNoHome: written back there, it needs no store.
  std::int32_t home = INT32_MIN;
  // The Integer of a small register lies in `range`: the whole small
  // range, unless the instruction that computed it bounds it (a remainder
  // or a quotient by a constant, a sum of bounded operands).
  Interval range = kSmallRange;
  // The Integer of a small register is a multiple of 2^lowZero (known on
  // the way taken by Push 2^k; Modulo; If Zero).
  unsigned lowZero = 0;
};
inline constexpr std::int32_t kNoHome = INT32_MIN;

// The stack as the code being emitted has it. Positions count entries from
// the frame's base (sp). `top` is the memory top at the block's start; the
// `window` entries are the positions just below it (bottom first), held in
// registers with their memory stale; below them memory holds every entry.
// `consumed` entries have been taken from below `top` (the window's first,
// then memory); `entries` are the ones pushed since, bottom first, from
// position top - consumed on.
struct VStack {
  std::vector<Slot> window;
  std::vector<Slot> entries;
  std::int32_t consumed = 0;
  std::int32_t top = 0;
  std::int32_t realTop() const { return top - consumed + static_cast<std::int32_t>(entries.size()); }
};


// The registers that hold values from block to block, each made when first
// asked for: a frame's window entries, by frame and position, and the cells
// at constant addresses that blocks hold, by cell.
class HeldRegisters {
 public:
  void begin(x86::Compiler& cc) { cc_ = &cc; }
  x86::Gp window(std::uint32_t frame, std::int32_t position) {
    const auto [it, made] = window_.try_emplace({frame, position});
    if (made) it->second = cc_->newInt64();
    return it->second;
  }
  x86::Gp cell(std::int64_t index) {
    const auto [it, made] = cells_.try_emplace(index);
    if (made) it->second = cc_->newInt64();
    return it->second;
  }
  // The register of cell `index`, when one was made (else not valid).
  x86::Gp cellIfMade(std::int64_t index) const {
    const auto it = cells_.find(index);
    return it == cells_.end() ? x86::Gp() : it->second;
  }

 private:
  x86::Compiler* cc_ = nullptr;
  std::map<std::pair<std::uint32_t, std::int32_t>, x86::Gp> window_;
  std::map<std::int64_t, x86::Gp> cells_;
};

}  // namespace quorin::tier
