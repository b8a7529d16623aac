// writefloor: the floor under the output workload: N one-byte write(2)
// calls of the letter "a" on standard output and nothing else, the system
// calls that the machine's flush after every OutputChar must make.
//
//   writefloor N
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv) {
  const std::int64_t n = argc > 1 ? std::strtoll(argv[1], nullptr, 10) : 1000000;
  const char a = 'a';
  for (std::int64_t i = 0; i < n; ++i) {
    if (write(1, &a, 1) != 1) return 1;
  }
}
