// gentext: writes the input of the wc workload (bench/tools/gentext.hpp).
//
//   gentext OUT BYTES
//
// Prints "LINES WORDS BYTES", the counts that the wc workload must report.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gentext.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gentext OUT BYTES\n");
    return 2;
  }
  const std::uint64_t size = std::strtoull(argv[2], nullptr, 10);
  std::vector<unsigned char> text;
  text.reserve(size + 1);
  bench::TextCounts c = bench::generateText(size, [&text](unsigned char b) { text.push_back(b); });
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%llu %llu %llu\n", static_cast<unsigned long long>(c.lines),
              static_cast<unsigned long long>(c.words), static_cast<unsigned long long>(c.bytes));
}
