#pragma once
// Conversion of a line that ReadNum read into an Integer.
#include <gmp.h>

#include <cstdint>
#include <string_view>

namespace quorin {

// Exponents above this are refused: 10^10000000 already has ten million
// decimal digits (about 4 MB), and a larger one could exhaust memory or take
// minutes for a value the program may never need.
inline constexpr std::uint64_t kMaxDecimalExponent = 10'000'000;

enum class NumLineStatus : std::uint8_t {
  Ok,        // `out` holds the value
  NoParse,   // the line is not a number
  TooLarge,  // a well-formed number whose exponent is above kMaxDecimalExponent
};

// Reads the whole line as a number: white space (9-13, 32, 160) around every
// token, a "-" of its own for negation, nested parentheses, and decimal,
// decimal-with-exponent, 0x hexadecimal and 0o octal numerals. `out` must be
// initialised; it is set only when the result is Ok.
NumLineStatus parseNumLine(std::string_view line, mpz_ptr out);

}  // namespace quorin
