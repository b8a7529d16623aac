#pragma once
// Memory for compiled code. Regions are placed one after another in chunks
// mapped from the system. The pages that a region is written to are made
// readable and writable (not executable) for the write, and then readable
// and executable (not writable): never writable and executable at once.
// Compiled code never runs while a region is written (the run loop compiles
// between runs of compiled code). A bound on the total size of the chunks
// refuses further regions; everything is unmapped when the memory is
// dropped.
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

  // A writable place for `bytes` of code, or null when the bound would be
  // passed or the system refuses.
  std::uint8_t* reserve(std::size_t bytes);
  // Makes the place just reserved executable (and no longer writable).
  bool seal(std::uint8_t* place);

  // Bytes mapped from the system.
  std::size_t used() const { return used_; }

 private:
  struct Chunk {
    std::uint8_t* start;
    std::size_t size;
    std::size_t filled;
  };
  // Sets the protection of the pages that [from, from + bytes) touches.
  bool protect(std::uint8_t* from, std::size_t bytes, int protection) const;

  std::size_t limit_;
  std::size_t used_ = 0;
  std::vector<Chunk> chunks_;
  std::uint8_t* open_ = nullptr;  // the place reserved and not sealed yet
  std::size_t openBytes_ = 0;
};

}  // namespace quorin::tier
