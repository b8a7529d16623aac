// Values: word-sized arithmetic against GMP, the switch between them at the
// edges of the inline range, remembered failures and their order, and
// pending computations carried out without deep recursion.
#include <gtest/gtest.h>

#include <string>

#include "numbers/arith.hpp"
#include "numbers/value.hpp"
#include "tests/unit/numbers.hpp"

namespace quorin {
namespace {

using testing_support::num;

Value apply(ArithOp op, Value l, Value r) {
  switch (op) {
    case ArithOp::Plus: return infixPlus(l, r);
    case ArithOp::Minus: return infixMinus(l, r);
    case ArithOp::Times: return infixTimes(l, r);
    case ArithOp::Divide: return infixDivide(l, r);
    default: return infixModulo(l, r);
  }
}

std::string text(Value v) {
  std::string t = decimalText(force(v));
  release(v);
  return t;
}

TEST(Arith, ExactAcrossTheInlineRange) {
  struct Case {
    ArithOp op;
    const char* l;
    const char* r;
    const char* result;
  };
  const Case cases[] = {
      {ArithOp::Plus, "2", "3", "5"},
      {ArithOp::Plus, "4611686018427387903", "1", "4611686018427387904"},
      {ArithOp::Minus, "-4611686018427387904", "1", "-4611686018427387905"},
      {ArithOp::Minus, "4611686018427387904", "1", "4611686018427387903"},  // back inline
      {ArithOp::Times, "3037000499", "3037000499", "9223372030926249001"},
      {ArithOp::Times, "-4611686018427387904", "-1", "4611686018427387904"},
      {ArithOp::Times, "99999999999999999999", "0", "0"},
      {ArithOp::Divide, "7", "2", "3"},
      {ArithOp::Divide, "-7", "2", "-4"},
      {ArithOp::Divide, "7", "-2", "-4"},
      {ArithOp::Divide, "-7", "-2", "3"},
      {ArithOp::Divide, "-4611686018427387904", "-1", "4611686018427387904"},
      {ArithOp::Divide, "-100000000000000000000", "3", "-33333333333333333334"},
      {ArithOp::Modulo, "7", "2", "1"},
      {ArithOp::Modulo, "-7", "2", "1"},
      {ArithOp::Modulo, "7", "-2", "-1"},
      {ArithOp::Modulo, "-7", "-2", "-1"},
      {ArithOp::Modulo, "-100000000000000000000", "7", "5"},
      {ArithOp::Modulo, "100000000000000000000", "-7", "-5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(apply(c.op, num(c.l), num(c.r))), c.result)
        << c.l << ' ' << static_cast<int>(c.op) << ' ' << c.r;
  }
}

TEST(Arith, ResultsInTheInlineRangeAreHeldInline) {
  const Value v = infixMinus(num("4611686018427387904"), Value::small(1));
  EXPECT_TRUE(v.isSmall());
  const Value big = infixPlus(Value::small(Value::kSmallMax), Value::small(1));
  EXPECT_FALSE(big.isSmall());
  release(big);
}

TEST(Arith, ALargeOperandHeldElsewhereKeepsItsValue) {
  // The result may be made in the left operand's cell only when nothing
  // else holds it.
  for (const ArithOp op : {ArithOp::Plus, ArithOp::Minus, ArithOp::Times, ArithOp::Divide, ArithOp::Modulo}) {
    const Value x = num("100000000000000000000000");
    retain(x);  // a second holder, as after Dup
    const Value result = apply(op, x, Value::small(7));
    EXPECT_EQ(decimalText(force(x)), "100000000000000000000000") << static_cast<int>(op);
    release(result);
    release(x);
  }
  // Held once, it is consumed and the result is still right.
  EXPECT_EQ(text(infixTimes(num("100000000000000000000000"), Value::small(-3))), "-300000000000000000000000");
  EXPECT_EQ(text(infixDivide(num("100000000000000000000000"), Value::small(-3))), "-33333333333333333333334");
  EXPECT_EQ(text(infixMinus(num("4611686018427387904"), Value::small(1))), "4611686018427387903");
}

// An owned value of `limbs` 64-bit limbs: 2^(64 limbs - 1) + 12345.
Value ofLimbs(std::uint64_t limbs) {
  mpz_t z;
  mpz_init(z);
  mpz_ui_pow_ui(z, 2, 64 * limbs - 1);
  mpz_add_ui(z, z, 12345);
  Value v = fromMpz(z);
  mpz_clear(z);
  return v;
}

// The decimal text of `l op r` computed by GMP directly.
std::string gmpText(ArithOp op, std::uint64_t l, std::uint64_t r) {
  const Value a = ofLimbs(l);
  const Value b = ofLimbs(r);
  mpz_t x, y;
  mpz_init(x);
  mpz_init(y);
  mpz_set_str(x, decimalText(a).c_str(), 10);
  mpz_set_str(y, decimalText(b).c_str(), 10);
  switch (op) {
    case ArithOp::Plus: mpz_add(x, x, y); break;
    case ArithOp::Minus: mpz_sub(x, x, y); break;
    case ArithOp::Times: mpz_mul(x, x, y); break;
    case ArithOp::Divide: mpz_fdiv_q(x, x, y); break;
    default: mpz_fdiv_r(x, x, y); break;
  }
  const Value v = fromMpz(x);
  std::string t = decimalText(v);
  release(v);
  release(a);
  release(b);
  mpz_clear(x);
  mpz_clear(y);
  return t;
}

// An Infix result is computed at once only within kEagerWorkLimbs of work
// and kEagerResultBits of result; beyond, it is pending, with the same value.
TEST(Arith, ComputedAtOnceOnlyWhenCheap) {
  static_assert(kEagerWorkLimbs == 16384 && kEagerResultBits == 1048576, "the table assumes these bounds");
  struct Case {
    ArithOp op;
    std::uint64_t l, r;  // limbs
    bool known;
  };
  const Case cases[] = {
      {ArithOp::Plus, 16000, 16000, true},    {ArithOp::Plus, 16383, 1, true},
      {ArithOp::Plus, 16384, 1, false},       {ArithOp::Minus, 1, 17000, false},
      {ArithOp::Times, 128, 128, true},       {ArithOp::Times, 129, 128, false},
      {ArithOp::Times, 16000, 1, true},       {ArithOp::Times, 1, 17000, false},
      {ArithOp::Divide, 16000, 1, true},      {ArithOp::Divide, 200, 100, true},
      {ArithOp::Divide, 300, 100, false},     {ArithOp::Divide, 1, 20000, true},
      {ArithOp::Modulo, 17000, 1, false},     {ArithOp::Modulo, 9000, 9000, true},
      {ArithOp::Modulo, 9000, 8999, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.l) + " limbs " + " op " + std::to_string(static_cast<int>(c.op)) + " " + std::to_string(c.r) + " limbs");
    const Value v = apply(c.op, ofLimbs(c.l), ofLimbs(c.r));
    EXPECT_EQ(isPending(v), !c.known);
    EXPECT_EQ(text(v), gmpText(c.op, c.l, c.r));
  }
}

// Carrying out a pending chain computes each step in the cell of the step
// before when nothing else holds it, as eager arithmetic does; a step that
// is held elsewhere keeps its value.
TEST(Pending, CarryingOutReusesIntermediateResults) {
  const Value x = ofLimbs(40000);
  const Cell* const cell = x.cell();
  Value v = x;
  for (int i = 0; i < 1000; ++i) v = makePending(ArithOp::Plus, v, Value::small(1));
  for (int i = 0; i < 3; ++i) {
    retain(v);  // squaring: both operands are the one value
    v = makePending(ArithOp::Times, v, v);
  }
  const Value known = force(v);
  EXPECT_EQ(known.cell(), cell) << "the result was not made in the first operand's cell";
  release(v);

  // Held elsewhere too, a step keeps its value: y + 1, and its double.
  const Value y = ofLimbs(40000);
  mpz_t want;
  mpz_init_set_str(want, decimalText(y).c_str(), 10);
  const Value step = makePending(ArithOp::Plus, y, Value::small(1));
  retain(step);
  const Value next = makePending(ArithOp::Times, step, Value::small(2));
  const std::string nextText = text(next);
  mpz_add_ui(want, want, 1);
  const Value plusOne = fromMpz(want);
  EXPECT_EQ(text(step), decimalText(plusOne));
  mpz_mul_ui(want, want, 2);
  const Value doubled = fromMpz(want);
  EXPECT_EQ(nextText, decimalText(doubled));
  release(plusOne);
  release(doubled);
  mpz_clear(want);
}

// The text of the failure that needing `v` raises.
std::string failureText(Value v) {
  std::string rendered = "no failure";
  try {
    force(v);
  } catch (const FatalError& e) {
    rendered = renderFatal(e);
  }
  release(v);
  return rendered;
}

std::string textOf(Fault f) { return renderFatal(faultError(f)); }

TEST(Arith, FailuresAreRememberedAndRaisedInOperandOrder) {
  const Value empty = failureValue(Fault::EmptyList);
  const Value noParse = failureValue(Fault::NoParse);
  // Plus, Minus, Times need L first; Divide and Modulo need R first.
  EXPECT_EQ(failureText(infixPlus(empty, noParse)), textOf(Fault::EmptyList));
  EXPECT_EQ(failureText(infixTimes(noParse, empty)), textOf(Fault::NoParse));
  EXPECT_EQ(failureText(infixDivide(empty, noParse)), textOf(Fault::NoParse));
  EXPECT_EQ(failureText(infixModulo(noParse, empty)), textOf(Fault::EmptyList));
  // A zero divisor fails before the dividend is needed.
  EXPECT_EQ(failureText(infixDivide(empty, Value::small(0))), textOf(Fault::DivideByZero));
  EXPECT_EQ(failureText(infixModulo(Value::small(1), Value::small(0))), textOf(Fault::DivideByZero));
  // A non-zero divisor needs the dividend.
  EXPECT_EQ(failureText(infixDivide(empty, Value::small(3))), textOf(Fault::EmptyList));
}

TEST(Pending, ALongChainIsCarriedOutWithoutRecursion) {
  // 1 + 1 + ... as pending computations, as a huge operand would build.
  constexpr int kChain = 2'000'000;
  Value v = Value::small(0);
  for (int i = 0; i < kChain; ++i) v = makePending(ArithOp::Plus, v, Value::small(1));
  Value copy = v;
  retain(copy);
  EXPECT_EQ(decimalText(force(v)), std::to_string(kChain));
  // A copy shares the result: it is not computed again.
  EXPECT_EQ(decimalText(force(copy)), std::to_string(kChain));
  release(copy);
  release(v);
}

TEST(Pending, DroppingALongChainNeverNeededIsIterative) {
  Value v = Value::small(1);
  for (int i = 0; i < 2'000'000; ++i) v = makePending(ArithOp::Times, v, Value::small(2));
  release(v);  // would overflow the native stack if done recursively
}

TEST(Pending, AChainCarriesTheFailureOfItsFirstNeededOperand) {
  Value v = makePending(ArithOp::Plus, Value::small(1), Value::small(2));
  v = makePending(ArithOp::Divide, v, Value::small(0));
  EXPECT_EQ(failureText(v), textOf(Fault::DivideByZero));
}

TEST(Pending, HugeProductsWaitUntilNeeded) {
  // 2^(2^20) squared repeatedly would need astronomically many bits.
  mpz_t z;
  mpz_init(z);
  mpz_ui_pow_ui(z, 2, 1u << 24);
  Value v = fromMpz(z);
  mpz_clear(z);
  for (int i = 0; i < 40; ++i) {
    retain(v);
    v = infixTimes(v, v);
  }
  EXPECT_TRUE(isPending(v));
  release(v);
}

}  // namespace
}  // namespace quorin
