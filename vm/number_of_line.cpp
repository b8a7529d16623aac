#include "vm/number_of_line.hpp"

#include <string>
#include <utility>

namespace quorin {
namespace {

// An upper bound on the bits of an Ok line's value.
std::uint64_t estimatedBits(const NumLine& line) {
  const unsigned base = line.digits.base();
  // log2 of 10 is below 10/3; of 8 and 16 exactly 3 and 4.
  const std::uint64_t mantissa = base == 16 ? 4 * line.digits.size()
                                 : base == 8 ? 3 * line.digits.size()
                                             : (10 * line.digits.size()) / 3 + 1;
  return mantissa + (line.exponent != 0 ? (10 * line.exponent) / 3 + 1 : 0);
}

Value integerValue(const NumLine& line) {
  mpz_t z;
  mpz_init(z);
  lineInteger(line, z);
  const Value v = fromMpz(z);
  mpz_clear(z);
  return v;
}

// A ReadNum number left pending: the parse result waits for its conversion.
class LineNumber final : public Deferred {
 public:
  explicit LineNumber(NumLine line) : line_(std::move(line)) {}
  Value compute() override {
    const Value v = integerValue(line_);
    line_.digits.reset(10);
    return v;
  }

 private:
  NumLine line_;
};

}  // namespace

void lineInteger(const NumLine& line, mpz_ptr out) {
  const std::string digits = line.digits.text();
  if (digits.empty()) {
    mpz_set_ui(out, 0);
    return;
  }
  // The digits were checked by the parser, so GMP cannot refuse them.
  mpz_set_str(out, digits.c_str(), static_cast<int>(line.digits.base()));
  if (line.exponent != 0) {
    mpz_t scale;
    mpz_init(scale);
    mpz_ui_pow_ui(scale, 10, static_cast<unsigned long>(line.exponent));
    mpz_mul(out, out, scale);
    mpz_clear(scale);
  }
  if (line.negative) mpz_neg(out, out);
}

Value numberOfLine(NumLine line) {
  switch (line.status) {
    case NumLineStatus::NoParse: return failureValue(Fault::NoParse);
    case NumLineStatus::TooLarge: return failureValue(Fault::NumberTooLarge);
    case NumLineStatus::Ok: break;
  }
  if (estimatedBits(line) <= kEagerLineBits) return integerValue(line);
  return makePendingDeferred(new LineNumber(std::move(line)));
}

}  // namespace quorin
