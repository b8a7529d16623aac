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

#include "front/token.hpp"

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
      while (pos_ < len_) {
        const std::uint8_t kind = kKindOf[data_[pos_++]];
        if (kind != kComment) return static_cast<Token>(kind);
      }
      if (!refill()) return std::nullopt;
    }
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;  // bytes per read request

  static const std::array<std::uint8_t, 256> kKindOf;

  bool refill();

  int fd_ = -1;
  std::unique_ptr<unsigned char[]> block_;
  std::string text_;
  const unsigned char* data_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

}  // namespace quorin
