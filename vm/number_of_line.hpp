#pragma once
// The number that ReadNum stores: a line's parse result turned into a
// value, at once when that is cheap, otherwise as a pending computation
// carried out when the value is first needed.
#include <gmp.h>

#include <cstdint>

#include "console/parse_num_line.hpp"
#include "numbers/value.hpp"

namespace quorin {

// A line's number is converted at once only when its result is estimated at
// no more than this many bits (about 4900 decimal digits, or an exponent of
// about 4900): measured with GMP 6.2 on the benchmark machine, converting
// that many digits takes about 20 us, and 10^4900 about 6 us. A longer line
// or a larger exponent stays pending, keeping only its packed digits.
inline constexpr std::uint64_t kEagerLineBits = std::uint64_t{1} << 14;

// The Integer that an Ok line denotes, into `out` (initialised).
void lineInteger(const NumLine& line, mpz_ptr out);

// The value of a line's parse result, owned: the Integer (known, or
// pending when too costly to compute now), or the remembered conversion
// failure, raised when the value is first needed.
Value numberOfLine(NumLine line);

}  // namespace quorin
