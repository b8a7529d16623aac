#include "front/tokeniser.hpp"

#include <unistd.h>

#include <cerrno>

namespace quorin {
namespace {

// What each byte is: the token it stands for, or a comment.
constexpr std::array<std::uint8_t, 256> makeKinds() {
  std::array<std::uint8_t, 256> kinds{};
  for (auto& k : kinds) k = Tokeniser::kComment;
  for (const Token t : {Token::A, Token::B, Token::C}) {
    kinds[static_cast<unsigned char>(charOf(t))] = static_cast<std::uint8_t>(t);
  }
  return kinds;
}

}  // namespace

const std::array<std::uint8_t, 256> Tokeniser::kKindOf = makeKinds();

Tokeniser::Tokeniser(int fd) : fd_(fd), block_(new unsigned char[kBlockSize]) {
  data_ = block_.get();
}

Tokeniser::Tokeniser(std::string text) : text_(std::move(text)) {
  data_ = reinterpret_cast<const unsigned char*>(text_.data());
  len_ = text_.size();
}

Tokeniser::~Tokeniser() {
  if (fd_ >= 0) ::close(fd_);
}

bool Tokeniser::refill() {
  if (fd_ < 0) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, block_.get(), kBlockSize);
    if (n > 0) {
      base_ += len_;
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    // The end of the file, or a refused read, which ends the text the same way.
    ::close(fd_);
    fd_ = -1;
    base_ += len_;
    pos_ = 0;
    len_ = 0;
    return false;
  }
}

}  // namespace quorin
