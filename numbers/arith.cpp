// The cold side of Infix: GMP, remembered failures and pending operands.
#include "numbers/arith.hpp"

#include <algorithm>

#include "numbers/gmp_word.hpp"

namespace quorin {
namespace {

CellKind kindOf(Value v) { return v.isSmall() ? CellKind::Big : v.cell()->kind; }

// An operand's length in 64-bit words, whatever GMP's limb: the bounds of
// computing at once are the same on every target.
std::uint64_t limbsOf(Value known) {
  if (known.isSmall()) return 1;
  return (mpz_size(static_cast<BigCell*>(known.cell())->z) * kLimbBits + 63) / 64;
}

// Whether `l op r` (known, and a divisor that is not 0) is too much work, or
// too large a result, to compute before it is needed.
bool tooCostlyNow(ArithOp op, Value l, Value r) {
  const std::uint64_t ll = limbsOf(l);
  const std::uint64_t rl = limbsOf(r);
  std::uint64_t work = 0;
  std::uint64_t resultLimbs = 0;
  switch (op) {
    case ArithOp::Plus:
    case ArithOp::Minus:
      work = std::max(ll, rl);
      resultLimbs = work + 1;
      break;
    case ArithOp::Times:
      work = ll == 1 || rl == 1 ? std::max(ll, rl) : ll * rl;
      resultLimbs = ll + rl;
      break;
    default:  // a quotient or remainder is no longer than the dividend
      work = ll < rl ? 1 : (ll - rl + 1) * rl;
      resultLimbs = ll;
      break;
  }
  return work > kEagerWorkLimbs || resultLimbs * 64 > kEagerResultBits;
}

// Hands back `v` as the result, dropping the operands' references.
Value giveResult(Value v, Value left, Value right) {
  retain(v);
  release(left);
  release(right);
  return v;
}

}  // namespace

namespace {

mpz_ptr bigOf(Value v) { return static_cast<BigCell*>(v.cell())->z; }

// An operand as a GMP integer without copying a Big one: a small one is
// set into `scratch`.
mpz_srcptr operand(Value known, mpz_ptr scratch) {
  if (!known.isSmall()) return bigOf(known);
  mpzSetI64(scratch, known.smallValue());
  return scratch;
}

// out = l op r for known operands and a divisor that is not 0. A small right
// operand uses GMP's word forms, which need no second integer (where it is
// a C long: on wasm32 a wider one is set into a second integer).
void gmpInfix(ArithOp op, mpz_ptr out, Value left, Value right) {
  mpz_t scratchL, scratchR;
  mpz_init(scratchL);
  mpz_init(scratchR);
  const mpz_srcptr l = operand(left, scratchL);
  if (right.isSmall() && fitsLong(right.smallValue())) {
    const std::int64_t r = right.smallValue();
    const unsigned long mag = r < 0 ? 0ul - static_cast<unsigned long>(r) : static_cast<unsigned long>(r);
    switch (op) {
      case ArithOp::Plus: r < 0 ? mpz_sub_ui(out, l, mag) : mpz_add_ui(out, l, mag); break;
      case ArithOp::Minus: r < 0 ? mpz_add_ui(out, l, mag) : mpz_sub_ui(out, l, mag); break;
      case ArithOp::Times: mpz_mul_si(out, l, static_cast<long>(r)); break;
      case ArithOp::Divide:
        if (r > 0) {
          mpz_fdiv_q_ui(out, l, mag);
        } else {
          mpz_fdiv_q(out, l, operand(right, scratchR));
        }
        break;
      case ArithOp::Modulo:
        if (r > 0) {
          mpz_fdiv_r_ui(out, l, mag);
        } else {
          mpz_fdiv_r(out, l, operand(right, scratchR));
        }
        break;
      default: break;
    }
  } else {
    const mpz_srcptr r = operand(right, scratchR);
    switch (op) {
      case ArithOp::Plus: mpz_add(out, l, r); break;
      case ArithOp::Minus: mpz_sub(out, l, r); break;
      case ArithOp::Times: mpz_mul(out, l, r); break;
      case ArithOp::Divide: mpz_fdiv_q(out, l, r); break;
      case ArithOp::Modulo: mpz_fdiv_r(out, l, r); break;
      default: break;
    }
  }
  mpz_clear(scratchL);
  mpz_clear(scratchR);
}

// A Big cell's integer as a value: the cell itself, or a small value (and
// the cell freed) when the integer fits the inline range.
Value normalised(BigCell* cell) {
  if (mpzFitsI64(cell->z)) {
    const std::int64_t v = mpzGetI64(cell->z);
    if (Value::fitsSmall(v)) {
      release(Value::boxed(cell));
      return Value::small(v);
    }
  }
  return Value::boxed(cell);
}

BigCell* newBig() {
  auto* cell = new BigCell;
  cell->refs = 1;
  cell->kind = CellKind::Big;
  mpz_init(cell->z);
  return cell;
}

}  // namespace

Value computeKnown(ArithOp op, Value left, Value right) {
  Value word;
  switch (op) {
    case ArithOp::Plus: if (smallPlus(left, right, word)) return word; break;
    case ArithOp::Minus: if (smallMinus(left, right, word)) return word; break;
    case ArithOp::Times: if (smallTimes(left, right, word)) return word; break;
    case ArithOp::Divide: if (smallDivide(left, right, word)) return word; break;
    case ArithOp::Modulo: if (smallModulo(left, right, word)) return word; break;
    default: break;
  }
  if ((op == ArithOp::Divide || op == ArithOp::Modulo) && right.bits == 0)
    return failureValue(Fault::DivideByZero);
  BigCell* cell = newBig();
  gmpInfix(op, cell->z, left, right);
  return normalised(cell);
}

namespace {

// Whether `v` is a Big value whose only references are the `owned` ones.
bool ownedBig(Value v, std::uint64_t owned) {
  return !v.isSmall() && v.cell()->kind == CellKind::Big && v.cell()->refs == owned;
}

}  // namespace

// When an operand is a Big value held nowhere else (both operands count
// when they are one value), its cell takes the result in place: a loop that
// multiplies or divides one large number makes no copy, and neither does a
// pending chain carried out. GMP allows its output to be an input.
Value computeOwned(ArithOp op, Value left, Value right) {
  const std::uint64_t shared = left.bits == right.bits ? 2 : 1;
  Value reused = Value::small(0);
  if (ownedBig(left, shared)) {
    reused = left;
  } else if (ownedBig(right, shared)) {
    reused = right;
  }
  if (reused.isSmall() || ((op == ArithOp::Divide || op == ArithOp::Modulo) && right.bits == 0)) {
    Value result = computeKnown(op, left, right);
    release(left);
    release(right);
    return result;
  }
  auto* cell = static_cast<BigCell*>(reused.cell());
  gmpInfix(op, cell->z, left, right);
  // The reused cell carries the result; the other reference goes.
  release(reused.bits == left.bits ? right : left);
  return normalised(cell);
}

Value infixSlow(ArithOp op, Value left, Value right) {
  const bool rightFirst = op == ArithOp::Divide || op == ArithOp::Modulo;
  const Value l = resolvedOrSelf(left);
  const Value r = resolvedOrSelf(right);
  const Value first = rightFirst ? r : l;
  const Value second = rightFirst ? l : r;

  switch (kindOf(first)) {
    case CellKind::Failure: return giveResult(first, left, right);
    case CellKind::Pending: return makePending(op, left, right);
    default: break;
  }
  if (rightFirst && first.bits == 0) return giveResult(failureValue(Fault::DivideByZero), left, right);
  switch (kindOf(second)) {
    case CellKind::Failure: return giveResult(second, left, right);
    case CellKind::Pending: return makePending(op, left, right);
    default: break;
  }
  if (tooCostlyNow(op, l, r)) return makePending(op, left, right);
  return computeOwned(op, takeKnown(left), takeKnown(right));
}

}  // namespace quorin
