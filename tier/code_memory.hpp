#pragma once
// Memory for compiled code. Each piece is mapped readable and writable,
// filled, and then made readable and executable: never writable and
// executable at once. A bound on the total size refuses further pieces;
// everything is unmapped when the memory is dropped.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorin::tier {

class CodeMemory {
 public:
  explicit CodeMemory(std::size_t limit) : limit_(limit) {}
  CodeMemory(const CodeMemory&) = delete;
  CodeMemory& operator=(const CodeMemory&) = delete;
  ~CodeMemory();

  // A writable piece of at least `bytes`, or null when the bound would be
  // passed or the system refuses.
  std::uint8_t* reserve(std::size_t bytes);
  // Makes the piece just reserved executable (and no longer writable).
  bool seal(std::uint8_t* piece);

  std::size_t used() const { return used_; }

 private:
  struct Piece {
    std::uint8_t* start;
    std::size_t size;
  };
  std::size_t limit_;
  std::size_t used_ = 0;
  std::vector<Piece> pieces_;
};

}  // namespace quorin::tier
