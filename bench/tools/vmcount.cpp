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

#include "gentext.hpp"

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

// sort: S, the elements shifted by the insertion sort (the inversions), and
// E, the insertions that stop at j = -1.
void sortCounts(u64 n, u64& shifted, u64& atStart) {
  std::vector<std::int64_t> a(n);
  std::int64_t x = 12345;
  for (u64 k = 0; k < n; ++k) {
    x = x * 16807 % 2147483647;
    a[k] = x / 65536;
  }
  shifted = atStart = 0;
  for (u64 i = 1; i < n; ++i) {
    const std::int64_t v = a[i];
    std::int64_t j = static_cast<std::int64_t>(i) - 1;
    while (j >= 0 && a[j] > v) {
      a[j + 1] = a[j];
      --j;
      ++shifted;
    }
    if (j < 0) ++atStart;
    a[j + 1] = v;
  }
}

// queens: C calls of Q, R of them at the last row, T columns tried, P queens
// placed.
struct QueensCounts {
  u64 calls = 0, solutions = 0, tried = 0, placed = 0;
};
void queensSearch(std::int64_t n, std::int64_t r, std::vector<char>& col, std::vector<char>& diag,
                  std::vector<char>& anti, QueensCounts& q) {
  ++q.calls;
  if (r == n) {
    ++q.solutions;
    return;
  }
  for (std::int64_t c = 0; c < n; ++c) {
    ++q.tried;
    if (col[c] || diag[r + c] || anti[r - c + n]) continue;
    ++q.placed;
    col[c] = diag[r + c] = anti[r - c + n] = 1;
    queensSearch(n, r + 1, col, diag, anti, q);
    col[c] = diag[r + c] = anti[r - c + n] = 0;
  }
}

// divide: E even and O odd Collatz steps, G groups of four digits, D digits.
void divideCounts(u64 n, u64& even, u64& odd, u64& groups, u64& digits) {
  even = odd = groups = digits = 0;
  for (u64 k = 1; k <= n; ++k) {
    for (u64 x = k; x != 1;) {
      if (x % 2 == 0) {
        x /= 2;
        ++even;
      } else {
        x = 3 * x + 1;
        ++odd;
      }
    }
    for (u64 q = k * k; q != 0; q /= 10000) {
      ++groups;
      for (u64 g = q % 10000; g != 0; g /= 10) ++digits;
    }
  }
}

// fixed: I iterations over the grid, L points that reach the limit.
void fixedCounts(std::int64_t n, u64& iterations, u64& limited) {
  iterations = limited = 0;
  for (std::int64_t py = 0; py < n; ++py) {
    const std::int64_t cy = 12288 * py / n - 6144;
    for (std::int64_t px = 0; px < n; ++px) {
      const std::int64_t cx = 12288 * px / n - 8192;
      std::int64_t x = 0, y = 0, it = 0;
      for (;;) {
        const std::int64_t x2 = (x * x) >> 12, y2 = (y * y) >> 12;
        if (x2 + y2 > 16384) break;
        if (it == 64) {
          ++limited;
          break;
        }
        y = ((x * y) >> 11) + cy;
        x = x2 - y2 + cx;
        ++it;
      }
      iterations += static_cast<u64>(it);
    }
  }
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
  } else if (w == "sort") {
    u64 shifted = 0, atStart = 0;
    sortCounts(n, shifted, atStart);
    count = 79 * n - 15 + 26 * shifted - 9 * atStart;
  } else if (w == "queens") {
    QueensCounts q;
    std::vector<char> col(n), diag(2 * n), anti(2 * n + 1);
    queensSearch(static_cast<std::int64_t>(n), 0, col, diag, anti, q);
    count = 10 + 6 * q.calls + 8 * q.solutions + 9 * (q.calls - q.solutions) + 37 * q.tried + 61 * q.placed;
  } else if (w == "divide") {
    u64 even = 0, odd = 0, groups = 0, digits = 0;
    divideCounts(n, even, odd, groups, digits);
    count = 10 + 35 * n + 25 * even + 26 * odd + 20 * groups + 15 * digits;
  } else if (w == "tape") {
    count = 12376 * n + 339;
  } else if (w == "fixed") {
    u64 iterations = 0, limited = 0;
    fixedCounts(static_cast<std::int64_t>(n), iterations, limited);
    count = 10 + 26 * n + 62 * n * n + 54 * iterations + 4 * limited;
  } else if (w == "wc") {  // n: the bytes of input
    bench::TextCounts c = bench::generateText(n, [](unsigned char) {});
    count = 26 + 40 * c.wordStarts + 30 * c.wordBytes + 30 * c.lines + 27 * c.spaces + 31 * c.tabs;
  } else if (w == "decode") {
    count = 8 * n + 5;  // n: the generator's GROUPS
  } else {
    std::fprintf(stderr, "vmcount: unknown workload %s\n", argv[1]);
    return 2;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(count));
}
