#pragma once
// Shared pieces of the native twins.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace twin {

// The size argument of a twin: argv[1], or the default.
inline std::int64_t size(int argc, char** argv, std::int64_t fallback) {
  return argc > 1 ? std::strtoll(argv[1], nullptr, 10) : fallback;
}

// Makes the compiler assume that any memory may have been read or written:
// heap cells are loaded again after it and stores before it really happen.
// One per loop pass keeps the cells in memory, as in the machine's heap.
inline void memoryBarrier() { asm volatile("" ::: "memory"); }

// A dense heap of 64-bit cells that grows on a store past its end, filling
// with 0, like the machine's memory.
class Heap {
 public:
  void store(std::int64_t address, std::int64_t value) {
    auto a = static_cast<std::size_t>(address);
    if (a >= cells_.size()) cells_.resize(a + 1);
    cells_[a] = value;
  }
  std::int64_t retrieve(std::int64_t address) const {
    auto a = static_cast<std::size_t>(address);
    if (a >= cells_.size()) std::abort();
    return cells_[a];
  }

 private:
  std::vector<std::int64_t> cells_;
};

}  // namespace twin
