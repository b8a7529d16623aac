// loop twin: the counter starts at N and is decremented until it is 0.
#include "common.hpp"

int main(int argc, char** argv) {
  std::int64_t c = twin::size(argc, argv, 100000000);
  for (;;) {
    c -= 1;
    // The counter is a register the compiler cannot reason about, so each
    // pass really subtracts and tests (no closed form, no unrolling away).
    asm volatile("" : "+r"(c));
    if (c == 0) break;
  }
  std::printf("%lld", static_cast<long long>(c));
}
