#pragma once
// The input text of the wc workload: words of 1 to 12 letters from a
// linear congruential generator, each followed by a line feed (1 in 10), a
// tab (1 in 20 of the rest) or a space, sometimes two; exactly BYTES bytes
// (the last word may be cut), then a byte 0 that ends the input.
// Shared by bench/tools/gentext.cpp and bench/tools/vmcount.cpp.
#include <cstdint>

namespace bench {

struct TextCounts {
  std::uint64_t lines = 0, words = 0, bytes = 0;
  std::uint64_t wordStarts = 0, wordBytes = 0, spaces = 0, tabs = 0;
};

// Calls emit(byte) for each byte of the text and of the final 0; returns
// the counts of the text (the 0 not included).
template <class Emit>
TextCounts generateText(std::uint64_t size, Emit emit) {
  TextCounts c;
  std::uint64_t x = 20261222;
  auto next = [&x](std::uint64_t range) {
    x = (x * 6364136223846793005ULL + 1442695040888963407ULL);
    return (x >> 33) % range;
  };
  bool inWord = false;
  auto put = [&](unsigned char b) {
    if (c.bytes == size) return;
    emit(b);
    ++c.bytes;
    if (b == '\n' || b == ' ' || b == '\t') {
      inWord = false;
      if (b == '\n') ++c.lines;
      if (b == ' ') ++c.spaces;
      if (b == '\t') ++c.tabs;
    } else if (!inWord) {
      inWord = true;
      ++c.words;
      ++c.wordStarts;
    } else {
      ++c.wordBytes;
    }
  };
  while (c.bytes < size) {
    std::uint64_t length = 1 + next(12);
    for (std::uint64_t i = 0; i < length; ++i) put(static_cast<unsigned char>('a' + next(26)));
    if (next(10) == 0) {
      put('\n');
    } else if (next(20) == 0) {
      put('\t');
    } else {
      put(' ');
      if (next(8) == 0) put(' ');
    }
  }
  emit(0);
  return c;
}

}  // namespace bench
