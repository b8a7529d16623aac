// heap twin: i in cell 0 and the accumulator in cell 1 of a growing heap,
// i stored into cell 2+i every pass.
#include "common.hpp"

int main(int argc, char** argv) {
  const std::int64_t n = twin::size(argc, argv, 10000000);
  twin::Heap heap;
  heap.store(0, 0);
  heap.store(1, 0);
  for (;;) {
    heap.store(1, heap.retrieve(1) + heap.retrieve(0));
    if (heap.retrieve(1) < 0) return 1;
    std::int64_t i = heap.retrieve(0);
    heap.store(2 + i, i);
    heap.store(0, heap.retrieve(0) + 1);
    if (heap.retrieve(0) - n == 0) break;
    twin::memoryBarrier();
  }
  std::printf("%lld", static_cast<long long>(heap.retrieve(1)));
}
