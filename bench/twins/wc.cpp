// wc twin: counts the lines, words and bytes of standard input up to its
// byte 0, one byte at a time from a buffer filled by read(2), as the
// machine's ReadChar takes its bytes from a buffer.
#include <unistd.h>

#include "common.hpp"

int main() {
  static unsigned char buffer[1 << 16];
  std::int64_t lines = 0, words = 0, bytes = 0;
  bool inWord = false;
  ssize_t got = 0, at = 0;
  for (;;) {
    if (at == got) {
      got = read(0, buffer, sizeof buffer);
      at = 0;
      if (got <= 0) return 1;  // the input ends without its byte 0
    }
    const unsigned char c = buffer[at++];
    if (c == 0) break;
    ++bytes;
    if (c == '\n') {
      ++lines;
      inWord = false;
    } else if (c == ' ' || c == '\t') {
      inWord = false;
    } else if (!inWord) {
      ++words;
      inWord = true;
    }
  }
  std::printf("%lld %lld %lld", static_cast<long long>(lines), static_cast<long long>(words),
              static_cast<long long>(bytes));
}
