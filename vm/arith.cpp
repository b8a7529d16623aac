// The cold side of Infix: GMP, remembered failures and pending operands.
#include "vm/arith.hpp"

#include <algorithm>

namespace quorin {
namespace {

Value settledOperand(Value v) {
  // The result is borrowed from the resolved cell, so it stays valid only while the operand's own
  // reference is held.
  if (!v.isSmall() && v.cell()->kind == CellKind::Resolved) return static_cast<PendingCell*>(v.cell())->result;
  return v;
}

// A small value counts as Big so that infixSlow's switches treat both as known numbers.
CellKind kindOf(Value v) { return v.isSmall() ? CellKind::Big : v.cell()->kind; }

std::uint64_t bitsOf(Value known) {
  // Small values count as 64 bits whatever their size, which keeps the estimate cheap.
  if (known.isSmall()) return 64;
  return mpz_sizeinbase(static_cast<BigCell*>(known.cell())->z, 2);
}

bool tooCostlyNow(Opcode op, Value l, Value r) {
  const std::uint64_t lb = bitsOf(l);
  const std::uint64_t rb = bitsOf(r);
  switch (op) {
    case Opcode::Plus:
    // A sum can carry into one more bit: 7 + 7 = 14 takes 4 bits from two of 3. A product needs at
    // most the sum of both: 7 * 7 = 49 takes 6.
    case Opcode::Minus: return std::max(lb, rb) + 1 > kEagerResultBits;
    case Opcode::Times: return lb + rb > kEagerResultBits;
    default: return false;  // a quotient or remainder is no larger than its operands
  }
}

// Hands back `v` as the result, dropping the operands' references.
Value giveResult(Value v, Value left, Value right) {
  // Retain comes first because `v` may be an operand, or be kept alive only by one, and releasing
  // that could free it.
  retain(v);
  release(left);
  release(right);
  return v;
}

}  // namespace

// Both operands must be known numbers, and their references stay with the caller.
Value computeKnown(Opcode op, Value left, Value right) {
  Value word;
  switch (op) {
    case Opcode::Plus: if (smallPlus(left, right, word)) return word; break;
    case Opcode::Minus: if (smallMinus(left, right, word)) return word; break;
    case Opcode::Times: if (smallTimes(left, right, word)) return word; break;
    case Opcode::Divide: if (smallDivide(left, right, word)) return word; break;
    case Opcode::Modulo: if (smallModulo(left, right, word)) return word; break;
    default: break;
  }
  // All bits zero is the small Integer 0. This must come before the GMP division, which aborts on
  // a zero divisor.
  if ((op == Opcode::Divide || op == Opcode::Modulo) && right.bits == 0)
    return failureValue(Fault::DivideByZero);
  mpz_t l, r, out;
  mpz_init(l);
  mpz_init(r);
  mpz_init(out);
  toMpz(left, l);
  toMpz(right, r);
  switch (op) {
    case Opcode::Plus: mpz_add(out, l, r); break;
    case Opcode::Minus: mpz_sub(out, l, r); break;
    case Opcode::Times: mpz_mul(out, l, r); break;
    // Rounds towards negative infinity: -7 divided by 2 gives -4, and the matching remainder is 1,
    // with the divisor's sign.
    case Opcode::Divide: mpz_fdiv_q(out, l, r); break;
    case Opcode::Modulo: mpz_fdiv_r(out, l, r); break;
    default: break;
  }
  Value result = fromMpz(out);
  mpz_clear(l);
  mpz_clear(r);
  mpz_clear(out);
  return result;
}

Value infixSlow(Opcode op, Value left, Value right) {
  // The divisor is examined first, so its failure wins over the left operand's, and a zero divisor
  // fails even while the left is pending.
  const bool rightFirst = op == Opcode::Divide || op == Opcode::Modulo;
  const Value l = settledOperand(left);
  const Value r = settledOperand(right);
  const Value first = rightFirst ? r : l;
  const Value second = rightFirst ? l : r;

  switch (kindOf(first)) {
    case CellKind::Failure: return giveResult(first, left, right);
    case CellKind::Pending: return makePending(static_cast<std::uint8_t>(op), left, right);
    default: break;
  }
  if (rightFirst && first.bits == 0) return giveResult(failureValue(Fault::DivideByZero), left, right);
  switch (kindOf(second)) {
    case CellKind::Failure: return giveResult(second, left, right);
    case CellKind::Pending: return makePending(static_cast<std::uint8_t>(op), left, right);
    default: break;
  }
  if (tooCostlyNow(op, l, r)) return makePending(static_cast<std::uint8_t>(op), left, right);
  Value result = computeKnown(op, l, r);
  // Only now may the operands go, since `l` and `r` can be borrowed from them.
  release(left);
  release(right);
  return result;
}

}  // namespace quorin
