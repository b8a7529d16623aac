// Turning a line that ReadNum read into an Integer.
//
// Every accepted line has the shape
//
//   { "-" | "(" } numeral { ")" }
//
// with white space anywhere between tokens and exactly as many ")" after the
// numeral as there were "(" before it; a "-" may stand anywhere among the
// opening tokens. So the line is read in three flat passes, prefix, numeral and
// suffix, and any nesting depth costs only a counter.
#include "console/parse_num_line.hpp"

#include <cstddef>
#include <string>

namespace quorin {
namespace {

constexpr int kEnd = -1;  // what peek() gives past the last byte

bool isSpace(int c) { return (c >= 9 && c <= 13) || c == 32 || c == 160; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isOctDigit(int c) { return c >= '0' && c <= '7'; }
bool isHexDigit(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A "-" directly followed by one of these is part of a longer operator symbol.
bool isSymbolChar(int c) {
  constexpr std::string_view kSymbolChars = "!@#$%&*+./<=>?\\^|:-~";
  return c != kEnd && kSymbolChars.find(static_cast<char>(c)) != std::string_view::npos;
}

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  int peek(std::size_t ahead = 0) const {
    const std::size_t at = pos_ + ahead;
    return at < text_.size() ? static_cast<unsigned char>(text_[at]) : kEnd;
  }
  bool atEnd() const { return pos_ >= text_.size(); }
  void advance(std::size_t n = 1) { pos_ += n; }
  void skipSpace() {
    while (isSpace(peek())) advance();
  }
  // Consumes the longest run of bytes that satisfy `pred` and returns it.
  template <typename Pred>
  std::string_view takeWhile(Pred pred) {
    const std::size_t start = pos_;
    while (pred(peek())) advance();
    return text_.substr(start, pos_ - start);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

struct Numeral {
  std::string_view digits;     // mantissa digits, without any 0x / 0o
  int base = 10;
  std::uint64_t exponent = 0;  // saturated at kMaxDecimalExponent + 1
};

// Reads a run of decimal digits as a number, saturating just above the
// exponent limit so that no length of input can overflow or take long.
std::uint64_t saturatedValue(std::string_view digits) {
  constexpr std::uint64_t kCap = kMaxDecimalExponent + 1;
  std::uint64_t v = 0;
  for (char d : digits) {
    v = v * 10 + static_cast<std::uint64_t>(d - '0');
    if (v >= kCap) return kCap;
  }
  return v;
}

// Lexes one numeral at the cursor. A byte that cannot continue the numeral is
// left unread (it then fails as a stray token in the suffix), so "0x" is the
// numeral 0 followed by "x", and "1e+" is 1 followed by "e+".
// Returns false when no numeral starts here, or for a negative exponent.
bool lexNumeral(Cursor& in, Numeral& n) {
  if (!isDigit(in.peek())) return false;
  if (in.peek() == '0') {
    const int marker = in.peek(1);
    if ((marker == 'x' || marker == 'X') && isHexDigit(in.peek(2))) {
      in.advance(2);
      n.digits = in.takeWhile(isHexDigit);
      n.base = 16;
      return true;
    }
    if ((marker == 'o' || marker == 'O') && isOctDigit(in.peek(2))) {
      in.advance(2);
      n.digits = in.takeWhile(isOctDigit);
      n.base = 8;
      return true;
    }
  }
  n.digits = in.takeWhile(isDigit);
  n.base = 10;
  if (in.peek() != 'e' && in.peek() != 'E') return true;
  const int sign = in.peek(1);
  const std::size_t signWidth = (sign == '+' || sign == '-') ? 1 : 0;
  if (!isDigit(in.peek(1 + signWidth))) return true;  // "e" is not an exponent here
  in.advance(1 + signWidth);
  n.exponent = saturatedValue(in.takeWhile(isDigit));
  // -0 is zero, not negative; any other "-" exponent is a fraction.
  return !(sign == '-' && n.exponent != 0);
}

}  // namespace

NumLineStatus parseNumLine(std::string_view line, mpz_ptr out) {
  Cursor in(line);
  bool negative = false;
  std::size_t open = 0;
  for (;;) {
    in.skipSpace();
    if (in.peek() == '(') {
      ++open;
    } else if (in.peek() == '-') {
      if (isSymbolChar(in.peek(1))) return NumLineStatus::NoParse;
      negative = !negative;
    } else {
      break;
    }
    in.advance();
  }

  Numeral n;
  if (!lexNumeral(in, n)) return NumLineStatus::NoParse;

  for (;;) {
    in.skipSpace();
    if (in.atEnd()) break;
    if (in.peek() != ')' || open == 0) return NumLineStatus::NoParse;
    --open;
    in.advance();
  }
  if (open != 0) return NumLineStatus::NoParse;
  // Only a line that is otherwise well formed gets this far, so TooLarge
  // always means "a number, but too big to build".
  if (n.exponent > kMaxDecimalExponent) return NumLineStatus::TooLarge;

  // The digits were checked by the lexer, so GMP cannot refuse them.
  const std::string digits(n.digits);
  mpz_set_str(out, digits.c_str(), n.base);
  if (n.exponent != 0 && mpz_sgn(out) != 0) {
    mpz_t scale;
    mpz_init(scale);
    mpz_ui_pow_ui(scale, 10, static_cast<unsigned long>(n.exponent));
    mpz_mul(out, out, scale);
    mpz_clear(scale);
  }
  if (negative) mpz_neg(out, out);
  return NumLineStatus::Ok;
}

}  // namespace quorin
