// sort twin: insertion sort of the same pseudo-random array, element k in
// cell 8+k of a vector of 64-bit cells; x, i, j and v are locals that the
// compiler keeps where it likes.
#include "common.hpp"

int main(int argc, char** argv) {
  const std::int64_t n = twin::size(argc, argv, 10000);
  std::vector<std::int64_t> mem(static_cast<std::size_t>(8 + n));
  std::int64_t x = 12345;
  for (std::int64_t k = 0; k < n; ++k) {
    x = x * 16807 % 2147483647;
    mem[8 + k] = x / 65536;
  }
  for (std::int64_t i = 1; i < n; ++i) {
    const std::int64_t v = mem[8 + i];
    std::int64_t j = i - 1;
    while (j >= 0 && v - mem[8 + j] < 0) {
      mem[9 + j] = mem[8 + j];
      --j;
    }
    mem[9 + j] = v;
  }
  std::int64_t sum = 0;
  for (std::int64_t k = n; k != 0; --k) sum += k * mem[7 + k];
  std::printf("%lld", static_cast<long long>(sum));
}
