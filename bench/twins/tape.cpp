// tape twin: the same tape-machine interpreter, with the program and the
// tape in the same cells of a vector of 64-bit cells (instruction i at
// 100+2i and 101+2i, tape cell t at 1000+t); the program counter and the
// tape pointer are locals, the dispatch a switch.
#include "common.hpp"

int main(int argc, char** argv) {
  const std::int64_t n = twin::size(argc, argv, 30000);
  const std::int64_t program[][2] = {
      {1, n}, {5, 20}, {3, 1}, {1, 13}, {5, 10}, {2, 1}, {3, 1}, {1, 3},  {4, 1}, {6, 5}, {3, 1}, {5, 17},
      {2, 1}, {3, 1},  {1, 1}, {4, 1},  {6, 12}, {4, 2}, {2, 1}, {6, 2},  {3, 3}, {7, 0}, {0, 0}};
  std::vector<std::int64_t> mem(1004);
  std::int64_t i = 0;
  for (const auto& ins : program) {
    mem[static_cast<std::size_t>(100 + 2 * i)] = ins[0];
    mem[static_cast<std::size_t>(101 + 2 * i)] = ins[1];
    ++i;
  }
  std::int64_t pc = 0, ptr = 0;
  for (;;) {
    const std::int64_t arg = mem[101 + 2 * pc];
    switch (mem[100 + 2 * pc]) {
      case 0: return 0;
      case 1: mem[1000 + ptr] += arg; ++pc; break;
      case 2: mem[1000 + ptr] -= arg; ++pc; break;
      case 3: ptr += arg; ++pc; break;
      case 4: ptr -= arg; ++pc; break;
      case 5: pc = mem[1000 + ptr] == 0 ? arg : pc + 1; break;
      case 6: pc = mem[1000 + ptr] == 0 ? pc + 1 : arg; break;
      default: std::printf("%lld", static_cast<long long>(mem[1000 + ptr])); ++pc; break;
    }
  }
}
