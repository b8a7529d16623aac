// fixed twin: the same fixed-point Mandelbrot iteration in 64-bit signed
// locals. The program's floor divisions by 4096 and 2048 are written as
// arithmetic right shifts (floor division by a power of two in C++20), the
// divisions by N as '/' on values that are never negative.
#include "common.hpp"

int main(int argc, char** argv) {
  const std::int64_t n = twin::size(argc, argv, 600);
  std::int64_t total = 0;
  for (std::int64_t py = 0; py != n; ++py) {
    const std::int64_t cy = 12288 * py / n - 6144;
    for (std::int64_t px = 0; px != n; ++px) {
      const std::int64_t cx = 12288 * px / n - 8192;
      std::int64_t x = 0, y = 0, it = 0;
      for (;;) {
        const std::int64_t x2 = (x * x) >> 12, y2 = (y * y) >> 12;
        if (16384 - x2 - y2 < 0 || it == 64) break;
        y = ((x * y) >> 11) + cy;
        x = x2 - y2 + cx;
        ++it;
      }
      total += it;
    }
  }
  std::printf("%lld", static_cast<long long>(total));
}
