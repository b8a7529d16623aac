#pragma once
// Infix arithmetic. The word-sized case is inline; everything else (GMP,
// failures, pending operands) goes through one out-of-line function.
//
// A result is computed as soon as both operands are known, since
// computations have no effect but their result or failure: a failure is
// remembered in the result and raised only when the result is needed.
// Operands are needed in the order L then R for Plus, Minus and Times, and R
// then L for Divide and Modulo; that order decides which failure a result
// carries when both operands fail.
#include <cstdint>

#include "numbers/value.hpp"

namespace quorin {

// Results estimated above this many bits are left pending until needed: a
// program may build numbers far too large to hold (repeated squaring) and
// never look at them.
inline constexpr std::uint64_t kEagerResultBits = std::uint64_t{1} << 25;

// `left op right`, consuming both operand references; returns an owned value.
[[gnu::cold]] Value infixSlow(ArithOp op, Value left, Value right);

// `left op right` for known operands (small or Big), as a new owned value.
// Division by zero gives the remembered failure.
Value computeKnown(ArithOp op, Value left, Value right);

inline bool bothSmall(Value l, Value r) { return ((l.bits | r.bits) & 1u) == 0; }

// The word-sized cases: true with `out` set when both operands are small
// and the result fits the inline range.
inline bool smallPlus(Value l, Value r, Value& out) {
  std::int64_t s;
  if (!bothSmall(l, r) || __builtin_add_overflow(l.tagged(), r.tagged(), &s)) return false;
  out = Value{static_cast<std::uintptr_t>(s)};
  return true;
}

inline bool smallMinus(Value l, Value r, Value& out) {
  std::int64_t s;
  if (!bothSmall(l, r) || __builtin_sub_overflow(l.tagged(), r.tagged(), &s)) return false;
  out = Value{static_cast<std::uintptr_t>(s)};
  return true;
}

inline bool smallTimes(Value l, Value r, Value& out) {
  std::int64_t p;
  if (!bothSmall(l, r) || __builtin_mul_overflow(l.smallValue(), r.tagged(), &p)) return false;
  out = Value{static_cast<std::uintptr_t>(p)};
  return true;
}

// Floor division: the quotient rounds towards negative infinity.
inline bool smallDivide(Value l, Value r, Value& out) {
  if (!bothSmall(l, r) || r.bits == 0) return false;
  const std::int64_t a = l.smallValue();
  const std::int64_t b = r.smallValue();
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a ^ b) < 0)) --q;
  if (!Value::fitsSmall(q)) return false;  // only -2^62 / -1
  out = Value::small(q);
  return true;
}

// The remainder of floor division: zero or of the divisor's sign.
inline bool smallModulo(Value l, Value r, Value& out) {
  if (!bothSmall(l, r) || r.bits == 0) return false;
  const std::int64_t b = r.smallValue();
  std::int64_t m = l.smallValue() % b;
  if (m != 0 && ((m ^ b) < 0)) m += b;
  out = Value::small(m);
  return true;
}

#define QUORIN_INFIX(Name)                                  \
  inline Value infix##Name(Value l, Value r) {              \
    Value out;                                              \
    if (small##Name(l, r, out)) [[likely]] return out;      \
    return infixSlow(ArithOp::Name, l, r);                   \
  }
QUORIN_INFIX(Plus)
QUORIN_INFIX(Minus)
QUORIN_INFIX(Times)
QUORIN_INFIX(Divide)
QUORIN_INFIX(Modulo)
#undef QUORIN_INFIX

}  // namespace quorin
