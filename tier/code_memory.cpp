/*
 * Hands out space for machine code from mmap chunks, filling only the newest one. After a
 * successful reserve, the same pointer must go to seal before another reserve can succeed; open_
 * and openBytes_ carry the region between the two calls.
 */
#include "tier/code_memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace quorin::tier {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{256} << 10;
constexpr std::size_t kAlign = 16;

std::size_t pageSize() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

}  // namespace

CodeMemory::~CodeMemory() {
  for (const Chunk& c : chunks_) ::munmap(c.start, c.size);
}

// Protection applies to whole pages, so the range is widened: with 4096-byte pages, 10 bytes at
// offset 4090 cover 0 to 8192.
bool CodeMemory::protect(std::uint8_t* from, std::size_t bytes, int protection) const {
  const std::size_t page = pageSize();
  const auto first = reinterpret_cast<std::uintptr_t>(from) / page * page;
  const auto last = (reinterpret_cast<std::uintptr_t>(from) + bytes + page - 1) / page * page;
  return ::mprotect(reinterpret_cast<void*>(first), last - first, protection) == 0;
}

std::uint8_t* CodeMemory::reserve(std::size_t bytes) {
  if (bytes == 0 || open_ != nullptr) return nullptr;
  Chunk* chunk = chunks_.empty() ? nullptr : &chunks_.back();
  if (chunk == nullptr || chunk->size - chunk->filled < bytes) {
    const std::size_t page = pageSize();
    const std::size_t size = std::max(kChunkBytes, (bytes + page - 1) / page * page);
    // used_ never exceeds limit_, so this subtraction cannot wrap.
    if (size > limit_ - used_) return nullptr;
    // Mapped without access: each region's pages are opened for its write.
    void* p = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    chunks_.push_back(Chunk{static_cast<std::uint8_t*>(p), size, 0});
    used_ += size;
    chunk = &chunks_.back();
  }
  std::uint8_t* place = chunk->start + chunk->filled;
  // The pages it shares with regions already placed stop being executable
  // while it is written.
  if (!protect(place, bytes, PROT_READ | PROT_WRITE)) return nullptr;
  // Keeps the next start 16-byte aligned: 20 bytes from 0 leave filled at 32, capped at the
  // chunk's size.
  chunk->filled = std::min(chunk->size, (chunk->filled + bytes + kAlign - 1) / kAlign * kAlign);
  open_ = place;
  openBytes_ = bytes;
  return place;
}

bool CodeMemory::seal(std::uint8_t* place) {
  if (place == nullptr || place != open_) return false;
  // Cleared first, so a failed protection change does not block later reserves.
  open_ = nullptr;
  return protect(place, openBytes_, PROT_READ | PROT_EXEC);
}

}  // namespace quorin::tier
