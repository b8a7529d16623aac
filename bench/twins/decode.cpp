// decode twin: reads a source file in 64 KiB blocks and counts its space,
// tab and line-feed bytes (the tokens; every other byte is comment).
#include <fcntl.h>
#include <unistd.h>

#include "common.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 2;
  static unsigned char block[1 << 16];
  std::uint64_t tokens = 0;
  for (;;) {
    ssize_t got = read(fd, block, sizeof block);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      unsigned char c = block[i];
      tokens += (c == ' ') | (c == '\t') | (c == '\n');
    }
  }
  close(fd);
  std::printf("%llu", static_cast<unsigned long long>(tokens));
}
