#include "tier/code_memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace quorin::tier {
namespace {

std::size_t pageSize() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

}  // namespace

CodeMemory::~CodeMemory() {
  for (const Piece& p : pieces_) ::munmap(p.start, p.size);
}

std::uint8_t* CodeMemory::reserve(std::size_t bytes) {
  const std::size_t page = pageSize();
  const std::size_t size = (bytes + page - 1) / page * page;
  if (size == 0 || size > limit_ - used_) return nullptr;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  pieces_.push_back(Piece{static_cast<std::uint8_t*>(p), size});
  used_ += size;
  return static_cast<std::uint8_t*>(p);
}

bool CodeMemory::seal(std::uint8_t* piece) {
  for (const Piece& p : pieces_) {
    if (p.start == piece) return ::mprotect(p.start, p.size, PROT_READ | PROT_EXEC) == 0;
  }
  return false;
}

}  // namespace quorin::tier
