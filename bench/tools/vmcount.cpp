// vmcount: the number of machine instructions that a workload executes at a
// given size, from the formula written at the top of its program.
//
//   vmcount WORKLOAD N
#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using u64 = std::uint64_t;

// P, the primes below n, and M, the flags struck out by the sieve.
void sieveCounts(u64 n, u64& primes, u64& strikes) {
  std::vector<bool> composite(n, false);
  primes = strikes = 0;
  for (u64 p = 2; p < n; ++p) {
    if (composite[p]) continue;
    ++primes;
    for (u64 m = p * p; m < n; m += p) {
      composite[m] = true;
      ++strikes;
    }
  }
}

u64 fibonacci(u64 n) {
  u64 a = 0, b = 1;
  for (u64 i = 0; i < n; ++i) {
    u64 t = a + b;
    a = b;
    b = t;
  }
  return a;
}

u64 factorialDigits(u64 n) {
  mpz_t f;
  mpz_init(f);
  mpz_fac_ui(f, n);
  char* text = mpz_get_str(nullptr, 10, f);
  u64 digits = std::strlen(text);
  void (*freeFunction)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &freeFunction);
  freeFunction(text, digits + 1);
  mpz_clear(f);
  return digits;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vmcount WORKLOAD N\n");
    return 2;
  }
  const std::string w = argv[1];
  const u64 n = std::strtoull(argv[2], nullptr, 10);
  u64 count = 0;
  if (w == "loop") {
    count = 6 * n + 3;
  } else if (w == "far-label") {
    count = 6 * n + 4;
  } else if (w == "heap") {
    count = 30 * n + 10;
  } else if (w == "sieve") {
    u64 p = 0, m = 0;
    sieveCounts(n, p, m);
    count = 20 + 20 * (n - 2) + 23 * p + 18 * m;
  } else if (w == "calls") {
    count = 24 * fibonacci(n + 1) - 13;
  } else if (w == "bignum") {
    count = 28 + 16 * n + 15 * factorialDigits(n);
  } else if (w == "output") {
    count = 8 * n + 2;
  } else if (w == "decode") {
    count = 8 * n + 5;  // n: the generator's GROUPS
  } else {
    std::fprintf(stderr, "vmcount: unknown workload %s\n", argv[1]);
    return 2;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(count));
}
