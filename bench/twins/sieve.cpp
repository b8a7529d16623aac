// sieve twin: the sieve of Eratosthenes below N with the program's heap
// layout: cell 0 the candidate p, cell 1 the address m of the flag being
// struck out, cell 2 the count, the flag of k in cell 3+k (-1 struck out).
#include "common.hpp"

int main(int argc, char** argv) {
  const std::int64_t n = twin::size(argc, argv, 10000000);
  twin::Heap heap;
  heap.store(0, 2);
  heap.store(2, 0);
  heap.store(n + 2, 0);
  for (;;) {
    if (heap.retrieve(0) - n == 0) break;
    if (heap.retrieve(heap.retrieve(0) + 3) >= 0) {
      heap.store(2, heap.retrieve(2) + 1);
      if (heap.retrieve(2) < 0) return 1;
      heap.store(1, heap.retrieve(0) * heap.retrieve(0) + 3);
      for (;;) {
        if (n + 2 - heap.retrieve(1) < 0) break;
        heap.store(heap.retrieve(1), -1);
        heap.store(1, heap.retrieve(1) + heap.retrieve(0));
        twin::memoryBarrier();
      }
    }
    heap.store(0, heap.retrieve(0) + 1);
    twin::memoryBarrier();
  }
  std::printf("%lld", static_cast<long long>(heap.retrieve(2)));
}
