#pragma once
// Division by a constant as a multiply-high and a shift: for every n below
// 2^63, floor(n / d) = (n * multiplier) >> (64 + shift), the product taken
// to 128 bits. Used with the sign folded out of n, this gives floor
// division of any small Integer.
#include <cstdint>

namespace quorin::tier {

__extension__ typedef unsigned __int128 Wide;

struct Reciprocal {
  std::uint64_t multiplier;
  unsigned shift;  // applied to the high 64 bits of the product
};

// For a divisor of 3 or more that is not a power of two.
constexpr Reciprocal reciprocal(std::uint64_t d) {
  // l = ceil(log2 d); m = ceil(2^(63 + l) / d) < 2^64, and the error of
  // m * d over 2^(63 + l) is below d <= 2^l, which keeps every quotient of
  // a 63-bit n exact.
  unsigned l = 0;
  while ((std::uint64_t{1} << l) < d) ++l;
  const Wide power = static_cast<Wide>(1) << (63 + l);
  const auto m = static_cast<std::uint64_t>((power + d - 1) / d);
  return Reciprocal{m, l - 1};
}

constexpr bool isPowerOfTwo(std::uint64_t d) { return d != 0 && (d & (d - 1)) == 0; }

constexpr unsigned log2Exact(std::uint64_t d) {
  unsigned s = 0;
  while ((std::uint64_t{1} << s) < d) ++s;
  return s;
}

}  // namespace quorin::tier
