// calls twin: recursive Fibonacci, one real call per fib call.
#include "common.hpp"

__attribute__((noinline)) std::int64_t fib(std::int64_t n) {
  if (n - 2 < 0) return n;
  std::int64_t a = fib(n - 1);
  std::int64_t r = a + fib(n - 2);
  if (r < 0) std::abort();
  return r;
}

int main(int argc, char** argv) {
  std::int64_t n = twin::size(argc, argv, 35);
  asm volatile("" : "+r"(n));
  std::printf("%lld", static_cast<long long>(fib(n)));
}
