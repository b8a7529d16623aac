#pragma once
// The tokeniser: a forward-only stream of the significant characters of a
// source text, read from a file descriptor in blocks or from memory. Any
// length of comment between two tokens is skipped in constant memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "isa/tokens.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorin {

class Tokeniser {
 public:
  // The kind of a byte that is no token.
  static constexpr std::uint8_t kComment = 3;

  // Reads the open descriptor `fd` front to back; closes it at the end of
  // the text. A refused read ends the text there, like the end of the file.
  explicit Tokeniser(int fd);
  // Tokenises a text held in memory.
  explicit Tokeniser(std::string text);
  Tokeniser(const Tokeniser&) = delete;
  Tokeniser& operator=(const Tokeniser&) = delete;
  ~Tokeniser();

  // The next token, or nothing at the end of the text.
  std::optional<Token> next() {
    for (;;) {
      skipComment();
      while (pos_ < len_) {
        const std::uint8_t kind = kKindOf[data_[pos_++]];
        if (kind != kComment) return static_cast<Token>(kind);
      }
      if (!refill()) return std::nullopt;
    }
  }

  // How many bytes of the text have been read so far: the byte offset just
  // past the last token returned (or past the end, once it is reached).
  std::size_t consumed() const { return base_ + pos_; }

 private:
  // Skips whole 16-byte runs of comment at once, stopping at the first run
  // that holds a token (or at the last few bytes of the block).
  void skipComment() {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(charOf(Token::A));
    const __m128i tab = _mm_set1_epi8(charOf(Token::B));
    const __m128i lineFeed = _mm_set1_epi8(charOf(Token::C));
    while (pos_ + 16 <= len_) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + pos_));
      const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, tab)),
                                        _mm_cmpeq_epi8(bytes, lineFeed));
      const int mask = _mm_movemask_epi8(hits);
      if (mask != 0) {
        pos_ += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        return;
      }
      pos_ += 16;
    }
#endif
  }

  static constexpr std::size_t kBlockSize = 64 * 1024;  // bytes per read request

  static const std::array<std::uint8_t, 256> kKindOf;

  bool refill();

  int fd_ = -1;
  std::unique_ptr<unsigned char[]> block_;
  std::string text_;
  const unsigned char* data_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t base_ = 0;  // bytes of the text before the current block
};

}  // namespace quorin
