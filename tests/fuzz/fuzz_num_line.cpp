// Fuzz target: parseNumLine on arbitrary lines, whole and fed in pieces,
// against a second reading of the ReadNum number syntax written here as
// plainly as possible (recursive descent, digit by digit). All must agree on
// the status and, when the line is a number, on its value.
#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/parse_num_line.hpp"
#include "vm/number_of_line.hpp"

namespace {

using quorin::NumLineStatus;

// The longest line tried: the reading below recurses once per "(" or "-".
constexpr std::size_t kMaxLine = 4096;

bool white(unsigned char c) { return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32 || c == 160; }

int digitValue(unsigned char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v >= 0 && v < base ? v : -1;
}

bool symbolChar(unsigned char c) {
  for (const char s : std::string_view("!@#$%&*+./<=>?\\^|:-~")) {
    if (static_cast<unsigned char>(s) == c) return true;
  }
  return false;
}

class Reading {
 public:
  explicit Reading(std::string_view line) : s_(line) { mpz_init(value_); }
  ~Reading() { mpz_clear(value_); }

  // The status of the whole line; the value is in value() when Ok.
  NumLineStatus read() {
    if (!number(value_)) return NumLineStatus::NoParse;
    skipWhite();
    if (i_ != s_.size()) return NumLineStatus::NoParse;
    return tooLarge_ ? NumLineStatus::TooLarge : NumLineStatus::Ok;
  }
  mpz_srcptr value() const { return value_; }

 private:
  int at(std::size_t k) const { return k < s_.size() ? static_cast<unsigned char>(s_[k]) : -1; }
  void skipWhite() {
    while (i_ < s_.size() && white(static_cast<unsigned char>(s_[i_]))) ++i_;
  }

  // number: numeral | "-" number | "(" number ")"
  bool number(mpz_ptr out) {
    skipWhite();
    if (at(i_) == '-') {
      if (at(i_ + 1) >= 0 && symbolChar(static_cast<unsigned char>(at(i_ + 1)))) return false;
      ++i_;
      if (!number(out)) return false;
      mpz_neg(out, out);
      return true;
    }
    if (at(i_) == '(') {
      ++i_;
      if (!number(out)) return false;
      skipWhite();
      if (at(i_) != ')') return false;
      ++i_;
      return true;
    }
    return numeral(out);
  }

  // Digits of `base` from i_, at least one, accumulated into out.
  bool digits(mpz_ptr out, int base) {
    const std::size_t start = i_;
    mpz_set_ui(out, 0);
    while (at(i_) >= 0 && digitValue(static_cast<unsigned char>(at(i_)), base) >= 0) {
      mpz_mul_ui(out, out, static_cast<unsigned long>(base));
      mpz_add_ui(out, out, static_cast<unsigned long>(digitValue(static_cast<unsigned char>(at(i_)), base)));
      ++i_;
    }
    return i_ > start;
  }

  bool numeral(mpz_ptr out) {
    if (at(i_) == '0' && (at(i_ + 1) == 'x' || at(i_ + 1) == 'X') && at(i_ + 2) >= 0 &&
        digitValue(static_cast<unsigned char>(at(i_ + 2)), 16) >= 0) {
      i_ += 2;
      return digits(out, 16);
    }
    if (at(i_) == '0' && (at(i_ + 1) == 'o' || at(i_ + 1) == 'O') && at(i_ + 2) >= 0 &&
        digitValue(static_cast<unsigned char>(at(i_ + 2)), 8) >= 0) {
      i_ += 2;
      return digits(out, 8);
    }
    if (!digits(out, 10)) return false;
    // An exponent: e or E, an optional sign, at least one digit.
    if (at(i_) != 'e' && at(i_) != 'E') return true;
    std::size_t k = i_ + 1;
    const int sign = at(k);
    if (sign == '+' || sign == '-') ++k;
    if (!(at(k) >= '0' && at(k) <= '9')) return true;  // no exponent after all
    i_ = k;
    // The exponent's value, remembered only as far as the limit.
    std::uint64_t x = 0;
    bool over = false;
    while (at(i_) >= '0' && at(i_) <= '9') {
      if (!over) {
        x = x * 10 + static_cast<std::uint64_t>(at(i_) - '0');
        if (x > quorin::kMaxDecimalExponent) over = true;
      }
      ++i_;
    }
    if (sign == '-' && (over || x != 0)) return false;  // a fraction
    if (over) {
      tooLarge_ = true;
      return true;
    }
    for (std::uint64_t n = 0; n < x && mpz_sgn(out) != 0; ++n) {
      if (x - n >= 64) {
        mpz_t p;
        mpz_init(p);
        mpz_ui_pow_ui(p, 10, static_cast<unsigned long>(x - n));
        mpz_mul(out, out, p);
        mpz_clear(p);
        break;
      }
      mpz_mul_ui(out, out, 10);
    }
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  bool tooLarge_ = false;
  mpz_t value_;
};

const char* statusName(NumLineStatus s) {
  switch (s) {
    case NumLineStatus::Ok: return "Ok";
    case NumLineStatus::NoParse: return "NoParse";
    case NumLineStatus::TooLarge: return "TooLarge";
  }
  return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxLine) return 0;
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  Reading expected(line);
  const NumLineStatus want = expected.read();
  // Whole, and in pieces of a length taken from the line's first byte.
  quorin::NumLineParser parser;
  const std::size_t piece = size > 0 ? 1 + data[0] % 8 : 1;
  for (std::size_t at = 0; at < size; at += piece) parser.feed(line.substr(at, piece));
  const quorin::NumLine lines[] = {quorin::parseNumLine(line), parser.finish()};
  for (const quorin::NumLine& parsed : lines) {
    mpz_t got;
    mpz_init(got);
    if (parsed.status == NumLineStatus::Ok) quorin::lineInteger(parsed, got);
    if (parsed.status != want || (want == NumLineStatus::Ok && mpz_cmp(got, expected.value()) != 0)) {
      std::fprintf(stderr, "parseNumLine gives %s, the plain reading %s\n", statusName(parsed.status),
                   statusName(want));
      __builtin_trap();
    }
    mpz_clear(got);
  }
  return 0;
}
