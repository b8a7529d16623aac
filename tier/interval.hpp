#pragma once
// Intervals of Integers, as every analysis of the tier and its emitter
// know a value: from `lo` to `hi`, both included.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "isa/instruction.hpp"
#include "numbers/value.hpp"

namespace quorin::tier {

struct Interval {
  std::int64_t lo = 0, hi = 0;
  bool operator==(const Interval&) const = default;
  bool empty() const { return lo > hi; }
};

// Every small Integer: nothing known but that.
inline constexpr Interval kSmallRange{Value::kSmallMin, Value::kSmallMax};

// The least interval holding both.
inline Interval hull(const Interval& a, const Interval& b) { return {std::min(a.lo, b.lo), std::max(a.hi, b.hi)}; }
// The Integers in both (empty when none).
inline Interval meet(const Interval& a, const Interval& b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }
// Every Integer of `a` plus `k` (which the caller knows does not overflow).
inline Interval shifted(const Interval& a, std::int64_t k) { return {a.lo + k, a.hi + k}; }

__extension__ typedef __int128 WideInteger;

// The results of Plus, Minus or Times of operands in `a` and `b`, in
// words wide enough for all of them; none for any other instruction.
struct WideInterval {
  WideInteger lo, hi;
};
inline std::optional<WideInterval> resultOf(Opcode op, const Interval& a, const Interval& b) {
  switch (op) {
    case Opcode::Plus: return WideInterval{static_cast<WideInteger>(a.lo) + b.lo, static_cast<WideInteger>(a.hi) + b.hi};
    case Opcode::Minus: return WideInterval{static_cast<WideInteger>(a.lo) - b.hi, static_cast<WideInteger>(a.hi) - b.lo};
    case Opcode::Times: {
      const WideInteger corners[] = {static_cast<WideInteger>(a.lo) * b.lo, static_cast<WideInteger>(a.lo) * b.hi,
                                     static_cast<WideInteger>(a.hi) * b.lo, static_cast<WideInteger>(a.hi) * b.hi};
      WideInterval out{corners[0], corners[0]};
      for (const WideInteger c : corners) {
        out.lo = c < out.lo ? c : out.lo;
        out.hi = c > out.hi ? c : out.hi;
      }
      return out;
    }
    default: return std::nullopt;
  }
}

// The results of Plus, Minus or Times of operands in `a` and `b`, when
// every one of them is small (the instruction then tests no overflow).
inline std::optional<Interval> smallResultOf(Opcode op, const Interval& a, const Interval& b) {
  const std::optional<WideInterval> r = resultOf(op, a, b);
  if (!r || r->lo < Value::kSmallMin || r->hi > Value::kSmallMax) return std::nullopt;
  return Interval{static_cast<std::int64_t>(r->lo), static_cast<std::int64_t>(r->hi)};
}

}  // namespace quorin::tier
