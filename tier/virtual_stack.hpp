#pragma once
// The stack as the block being emitted holds it: entries in registers or
// as constants (`Slot`), over the frame's window and memory (`VStack`).
#include <asmjit/x86.h>

#include <cstdint>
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

}  // namespace quorin::tier
