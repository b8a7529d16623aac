#pragma once
// Infix arithmetic. The word-sized case is inline; everything else (GMP,
// failures, pending operands) goes through one out-of-line function.
//
// A result is computed as soon as both operands are known and the work is
// small (below), since computations have no effect but their result or
// failure: a failure is remembered in the result and raised only when the
// result is needed. Anything larger stays pending until it is needed.
// Operands are needed in the order L then R for Plus, Minus and Times, and R
// then L for Divide and Modulo; that order decides which failure a result
// carries when both operands fail.
#include <cstdint>

#include "numbers/value.hpp"

namespace quorin {

// The bounds of computing at once. The work of a result is counted in limb
// operations on 64-bit words (a GMP limb on x86-64, two on wasm32): the longer
// operand's limbs for a sum or difference, or for a product or quotient
// with a one-limb operand; the product of the operands' limbs for a product
// of two longer ones, and of the quotient's and divisor's limbs for a
// division. Measured with GMP 6.2 on the benchmark machine, 2^14 such
// operations take at most about 60 us (a division of 16384 limbs by a word;
// a sum of that size 7 us, a product of two 128-limb numbers 4 us), so no
// Infix spends more than that on a value that may never be needed, and a
// chain of squarings stops being computed at once after a few kilobytes.
inline constexpr std::uint64_t kEagerWorkLimbs = std::uint64_t{1} << 14;
// ... and a result computed at once holds at most this many bits (128 KiB).
inline constexpr std::uint64_t kEagerResultBits = std::uint64_t{1} << 20;

// `left op right`, consuming both operand references; returns an owned value.
[[gnu::cold]] Value infixSlow(ArithOp op, Value left, Value right);

// `left op right` for known operands (small or Big), as a new owned value.
// Division by zero gives the remembered failure.
Value computeKnown(ArithOp op, Value left, Value right);

// Like computeKnown, consuming both operand references: an operand that
// nothing else holds takes the result in place instead of a new integer.
Value computeOwned(ArithOp op, Value left, Value right);

inline bool bothSmall(Value l, Value r) { return ((l.bits | r.bits) & 1u) == 0; }

// The word-sized cases: true with `out` set when both operands are small
// and the result fits the inline range.
inline bool smallPlus(Value l, Value r, Value& out) {
  std::int64_t s;
  if (!bothSmall(l, r) || __builtin_add_overflow(l.tagged(), r.tagged(), &s)) return false;
  out = Value{static_cast<std::uint64_t>(s)};
  return true;
}

inline bool smallMinus(Value l, Value r, Value& out) {
  std::int64_t s;
  if (!bothSmall(l, r) || __builtin_sub_overflow(l.tagged(), r.tagged(), &s)) return false;
  out = Value{static_cast<std::uint64_t>(s)};
  return true;
}

inline bool smallTimes(Value l, Value r, Value& out) {
  std::int64_t p;
  if (!bothSmall(l, r) || __builtin_mul_overflow(l.smallValue(), r.tagged(), &p)) return false;
  out = Value{static_cast<std::uint64_t>(p)};
  return true;
}

// Floor division of words (b not 0, and not a = INT64_MIN with b = -1):
// the quotient rounds towards negative infinity. The run loop's Divide and
// the tier's folding of constants both use it.
constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a ^ b) < 0)) --q;
  return q;
}

// The remainder of floor division of words (b not 0): zero or of the
// divisor's sign.
constexpr std::int64_t floorModulo(std::int64_t a, std::int64_t b) {
  std::int64_t m = a % b;
  if (m != 0 && ((m ^ b) < 0)) m += b;
  return m;
}

inline bool smallDivide(Value l, Value r, Value& out) {
  if (!bothSmall(l, r) || r.bits == 0) return false;
  const std::int64_t q = floorDivide(l.smallValue(), r.smallValue());
  if (!Value::fitsSmall(q)) return false;  // only -2^62 / -1
  out = Value::small(q);
  return true;
}

inline bool smallModulo(Value l, Value r, Value& out) {
  if (!bothSmall(l, r) || r.bits == 0) return false;
  out = Value::small(floorModulo(l.smallValue(), r.smallValue()));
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
