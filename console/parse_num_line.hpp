#pragma once
// The number syntax of a line that ReadNum read. The line is checked as its
// bytes arrive, and what it denotes is handed on as a parse result: the
// mantissa's digits (packed), its base, the decimal exponent and the sign.
// Turning that into an Integer is the machine's business, not the console's.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorin {

// Exponents above this are refused: 10^10000000 already has ten million
// decimal digits (about 4 MB), and a larger one could exhaust memory or take
// minutes for a value the program may never need.
inline constexpr std::uint64_t kMaxDecimalExponent = 10'000'000;

enum class NumLineStatus : std::uint8_t {
  Ok,        // the line is a number
  NoParse,   // the line is not a number
  TooLarge,  // a well-formed number whose exponent is above kMaxDecimalExponent
};

// The significant digits of a numeral (leading zeros dropped), packed into
// 64-bit words: as many digits of the base as a word holds (19 decimal, 16
// hexadecimal, 21 octal), so a long line keeps well under half a byte per
// digit, in blocks that never need copying as they grow.
class PackedDigits {
 public:
  PackedDigits() { reset(10); }
  explicit PackedDigits(unsigned base) { reset(base); }
  PackedDigits(PackedDigits&&) noexcept = default;
  PackedDigits& operator=(PackedDigits&&) noexcept = default;

  // Empties it for digits of `base` (8, 10 or 16).
  void reset(unsigned base);

  // Appends one digit, 0 to base - 1.
  void push(unsigned digit) {
    if (digit == 0 && words_ == 0 && partialDigits_ == 0) return;  // a leading zero
    partial_ = partial_ * base_ + digit;
    if (++partialDigits_ == perWord_) flushWord();
  }

  unsigned base() const { return base_; }
  // The number of significant digits; 0 for the value 0.
  std::uint64_t size() const { return words_ * perWord_ + partialDigits_; }
  // The significant digits as text ("" for 0), most significant first.
  std::string text() const;

 private:
  static constexpr std::uint64_t kBlockWords = std::uint64_t{1} << 15;
  void flushWord();

  unsigned base_ = 10;
  unsigned perWord_ = 19;
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
  std::uint64_t words_ = 0;  // full words stored
  std::uint64_t partial_ = 0;
  unsigned partialDigits_ = 0;
};

// What a line denotes. Only an Ok line has meaningful fields: the value is
// digits (in digits.base()) times 10 to the power exponent, negated when
// `negative`.
struct NumLine {
  NumLineStatus status = NumLineStatus::NoParse;
  bool negative = false;
  std::uint64_t exponent = 0;
  PackedDigits digits;
};

// Reads a line in pieces, in constant memory apart from the digits: white
// space (9-13, 32, 160) around every token, a "-" of its own for negation,
// nested parentheses, and decimal, decimal-with-exponent, 0x hexadecimal and
// 0o octal numerals.
class NumLineParser {
 public:
  // The next bytes of the line (without its line feed).
  void feed(std::string_view bytes);
  // The verdict on the whole line.
  NumLine finish();

 private:
  enum class State : std::uint8_t {
    Prefix,     // before the numeral: white space, "(" and "-"
    Minus,      // just after a "-"
    Zero,       // the numeral so far is "0"
    HexMark,    // "0x", wanting a hexadecimal digit
    OctMark,    // "0o", wanting an octal digit
    Decimal,    // decimal digits
    Exp,        // decimal digits and "e"
    ExpSign,    // ... and a sign
    ExpDigits,  // ... and exponent digits
    Radix,      // hexadecimal or octal digits
    Suffix,     // after the numeral: white space and ")"
    Failed,
  };
  // Ends the exponent: a non-zero negative one is a fraction.
  void endExponent();

  State state_ = State::Prefix;
  NumLine line_;
  std::uint64_t open_ = 0;  // "(" not yet closed
  bool exponentNegative_ = false;
};

// parseNumLine: the verdict on a whole line at once.
NumLine parseNumLine(std::string_view line);

}  // namespace quorin
