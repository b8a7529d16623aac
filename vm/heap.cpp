#include "vm/heap.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/messages.hpp"
#include "base/allocation.hpp"
#include "numbers/integer_text.hpp"

namespace quorin {
namespace {

// The flat array's smallest size, and its growth: a quarter more each time,
// so that its capacity stays close to the cells in use.
constexpr std::uint64_t kDenseMinimum = std::uint64_t{1} << 16;

mpz_srcptr bigOf(Value v) { return static_cast<BigCell*>(v.cell())->z; }

std::string hexKey(mpz_srcptr z) { return integerText(z, 16); }

// The flat array lives in its own mapping of the operating system's zero
// pages where it can: a page costs memory only once a cell on it is stored,
// and growing moves the mapping instead of copying it. Sanitizer builds use
// the allocator, whose bounds they check.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(QUORIN_NO_MAPPED_HEAP)
#define QUORIN_MAPPED_HEAP 1
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef QUORIN_MAPPED_HEAP
#endif
#endif
#endif

// The cells `old` (of `oldCells`) grown to `cells`, the new ones reading 0.
Value* growCells(Value* old, std::uint64_t oldCells, std::uint64_t cells) {
#if defined(QUORIN_MAPPED_HEAP)
  void* grown = old == nullptr
                    ? ::mmap(nullptr, cells * sizeof(Value), PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                    : ::mremap(old, oldCells * sizeof(Value), cells * sizeof(Value), MREMAP_MAYMOVE);
  if (grown == MAP_FAILED) allocationFailed();
  return static_cast<Value*>(grown);
#else
  void* grown = std::realloc(old, cells * sizeof(Value));
  if (grown == nullptr) allocationFailed();
  // The zero bit pattern is the small Integer 0: unstored cells read 0.
  std::memset(static_cast<Value*>(grown) + oldCells, 0, (cells - oldCells) * sizeof(Value));
  return static_cast<Value*>(grown);
#endif
}

void freeCells(Value* cells, std::uint64_t count) {
#if defined(QUORIN_MAPPED_HEAP)
  if (cells != nullptr) ::munmap(cells, count * sizeof(Value));
#else
  (void)count;
  std::free(cells);
#endif
}

}  // namespace

Heap::~Heap() {
  for (std::uint64_t i = 0; i < denseSize_ && boxedDense_ > 0; ++i) {
    if (!dense_[i].isSmall()) --boxedDense_;
    release(dense_[i]);
  }
  freeCells(dense_, denseSize_);
  for (auto& entry : sparse_) release(entry.second);
  for (auto& entry : sparseHuge_) release(entry.second);
  if (hugeLengthInit_) mpz_clear(hugeLength_);
}

void Heap::replace(Value& slot, Value value) {
  release(slot);
  slot = value;
}

void Heap::growDense(std::uint64_t address) {
  const std::uint64_t newSize = std::min(
      std::max({address + 1, denseSize_ + denseSize_ / 4, kDenseMinimum}), kMaxDenseCells);
  dense_ = growCells(dense_, denseSize_, newSize);
  denseSize_ = newSize;
  updateReadable();
  for (auto it = sparse_.begin(); it != sparse_.end();) {
    if (it->first < denseSize_) {
      replaceDense(it->first, it->second);
      it = sparse_.erase(it);
    } else {
      ++it;
    }
  }
}

void Heap::storeSlow(Value address, Value value) {
  const bool small = address.isSmall();
  if (small ? address.smallValue() < 0 : mpz_sgn(bigOf(address)) < 0) {
    throw FatalError::errorCall(msg::kNegativeStore);
  }
  retain(value);
  if (small || mpz_fits_ulong_p(bigOf(address))) {
    const std::uint64_t a = small ? static_cast<std::uint64_t>(address.smallValue())
                                  : mpz_get_ui(bigOf(address));
    if (a < denseSize_ || (a < 2 * denseSize_ + kDenseReach && a < kMaxDenseCells)) {
      if (a >= denseSize_) growDense(a);
      replaceDense(a, value);
    } else {
      auto [slot, added] = sparse_.try_emplace(a, Value::small(0));
      replace(slot->second, value);
    }
    if (length_ != kHugeLength && a >= length_) {
      if (a + 1 != 0) {
        length_ = a + 1;
      } else {
        mpz_init_set_ui(hugeLength_, a);
        mpz_add_ui(hugeLength_, hugeLength_, 1);
        hugeLengthInit_ = true;
        length_ = kHugeLength;
      }
    }
    updateReadable();
    return;
  }
  mpz_srcptr z = bigOf(address);
  auto [slot, added] = sparseHuge_.try_emplace(hexKey(z), Value::small(0));
  replace(slot->second, value);
  if (!hugeLengthInit_) {
    mpz_init_set(hugeLength_, z);
    mpz_add_ui(hugeLength_, hugeLength_, 1);
    hugeLengthInit_ = true;
    length_ = kHugeLength;
  } else if (mpz_cmp(z, hugeLength_) >= 0) {
    mpz_add_ui(hugeLength_, z, 1);
  }
  updateReadable();
}

Value Heap::retrieveSlow(Value address) const {
  Value found = Value::small(0);
  if (address.isSmall() || mpz_fits_ulong_p(bigOf(address))) {
    if (address.isSmall() && address.smallValue() < 0) return failureValue(Fault::NegativeIndex);
    const std::uint64_t a = address.isSmall() ? static_cast<std::uint64_t>(address.smallValue())
                                              : mpz_get_ui(bigOf(address));
    if (length_ != kHugeLength && a >= length_) return failureValue(Fault::IndexTooLarge);
    if (a < denseSize_) {
      found = dense_[a];
    } else if (auto it = sparse_.find(a); it != sparse_.end()) {
      found = it->second;
    }
  } else {
    mpz_srcptr z = bigOf(address);
    if (mpz_sgn(z) < 0) return failureValue(Fault::NegativeIndex);
    if (!hugeLengthInit_ || mpz_cmp(z, hugeLength_) >= 0) return failureValue(Fault::IndexTooLarge);
    if (auto it = sparseHuge_.find(hexKey(z)); it != sparseHuge_.end()) found = it->second;
  }
  retain(found);
  return found;
}

Heap* Heap::snapshot() const {
  auto* copy = new Heap;
  // Cells at and beyond readable_ in the flat array read 0: only those
  // below are copied, and only the ones that are not 0 are written.
  if (readable_ > 0) {
    copy->dense_ = growCells(nullptr, 0, readable_);
    copy->denseSize_ = readable_;
    for (std::uint64_t i = 0; i < readable_; ++i) {
      const Value v = dense_[i];
      if (v.bits == 0) continue;
      retain(v);
      copy->dense_[i] = v;
      if (!v.isSmall()) ++copy->boxedDense_;
    }
  }
  copy->length_ = length_;
  copy->readable_ = readable_;
  if (hugeLengthInit_) {
    mpz_init_set(copy->hugeLength_, hugeLength_);
    copy->hugeLengthInit_ = true;
  }
  copy->sparse_ = sparse_;
  for (auto& entry : copy->sparse_) retain(entry.second);
  copy->sparseHuge_ = sparseHuge_;
  for (auto& entry : copy->sparseHuge_) retain(entry.second);
  return copy;
}

std::vector<Value> Heap::takeValues() {
  std::vector<Value> values;
  for (std::uint64_t i = 0; i < denseSize_ && boxedDense_ > 0; ++i) {
    if (!dense_[i].isSmall()) {
      values.push_back(dense_[i]);
      --boxedDense_;
    }
    dense_[i] = Value::small(0);
  }
  for (auto& entry : sparse_) values.push_back(entry.second);
  sparse_.clear();
  for (auto& entry : sparseHuge_) values.push_back(entry.second);
  sparseHuge_.clear();
  return values;
}

std::string Heap::lengthText() const {
  if (length_ != kHugeLength) return std::to_string(length_);
  return integerText(hugeLength_);
}

}  // namespace quorin
