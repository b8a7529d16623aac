// output twin: N characters through stdio, flushed after each one (one
// write to the operating system per character, as the machine does).
#include "common.hpp"

int main(int argc, char** argv) {
  const std::int64_t n = twin::size(argc, argv, 1000000);
  for (std::int64_t i = 0; i < n; ++i) {
    std::fputc('a', stdout);
    std::fflush(stdout);
  }
}
