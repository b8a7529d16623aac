// bignum twin: N! by repeated multiplication, its remainder modulo
// 1000000007, and its digit count by repeated division by 10, with GMP.
#include <gmp.h>

#include "common.hpp"

int main(int argc, char** argv) {
  const std::int64_t n = twin::size(argc, argv, 20000);
  twin::Heap heap;
  heap.store(0, n);
  mpz_t product;
  mpz_init_set_ui(product, 1);
  for (;;) {
    if (heap.retrieve(0) == 0) break;
    mpz_mul_si(product, product, static_cast<long>(heap.retrieve(0)));
    if (mpz_sgn(product) < 0) return 1;
    heap.store(0, heap.retrieve(0) - 1);
    twin::memoryBarrier();
  }
  unsigned long remainder = mpz_fdiv_ui(product, 1000000007UL);
  std::printf("%lu\n", remainder);
  std::fflush(stdout);
  heap.store(1, 0);
  for (;;) {
    if (mpz_sgn(product) == 0) break;
    mpz_fdiv_q_ui(product, product, 10);
    heap.store(1, heap.retrieve(1) + 1);
    if (heap.retrieve(1) < 0) return 1;
    twin::memoryBarrier();
  }
  std::printf("%lld\n", static_cast<long long>(heap.retrieve(1)));
}
