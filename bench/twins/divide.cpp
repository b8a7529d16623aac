// divide twin: the same Collatz steps and digit sums in 64-bit signed
// locals; the compiler turns the divisions by constants into what it likes.
#include "common.hpp"

int main(int argc, char** argv) {
  const std::int64_t n = twin::size(argc, argv, 100000);
  std::int64_t total = 0;
  for (std::int64_t k = 1; k != n + 1; ++k) {
    std::int64_t x = k;
    while (x - 1 != 0) {
      ++total;
      if (x % 2 == 0) x = x / 2;
      else x = 3 * x + 1;
    }
    std::int64_t q = k * k;
    while (q != 0) {
      std::int64_t g = q % 10000;
      q = q / 10000;
      while (g != 0) {
        total += g % 10;
        g = g / 10;
      }
    }
  }
  std::printf("%lld", static_cast<long long>(total));
}
