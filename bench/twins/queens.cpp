// queens twin: the same recursive search with the board's flags in the
// same cells of a vector of 64-bit cells (column c at 16+c, diagonal r+c at
// 48+r+c, anti-diagonal r-c+N at 96+r-c+N); r, c and the count are locals
// and arguments.
#include "common.hpp"

namespace {

std::int64_t n;
std::vector<std::int64_t> mem(161);
std::int64_t solutions = 0;

void place(std::int64_t r) {
  if (r == n) {
    ++solutions;
    return;
  }
  for (std::int64_t c = 0; c != n; ++c) {
    if (mem[16 + c] + mem[48 + r + c] + mem[96 + r - c + n] == 0) {
      mem[16 + c] = mem[48 + r + c] = mem[96 + r - c + n] = 1;
      place(r + 1);
      mem[16 + c] = mem[48 + r + c] = mem[96 + r - c + n] = 0;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  n = twin::size(argc, argv, 12);
  if (n < 1 || n > 30) return 2;
  place(0);
  std::printf("%lld", static_cast<long long>(solutions));
}
