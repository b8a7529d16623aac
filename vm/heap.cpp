#include "vm/heap.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/allocation.hpp"
#include "base/messages.hpp"
#include "numbers/gmp_word.hpp"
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

// The bytes of `cells` cells; more than the address space holds (a 32-bit
// target) is too little memory.
std::size_t cellBytes(std::uint64_t cells) {
  if (cells > SIZE_MAX / sizeof(Value)) allocationFailed();
  return static_cast<std::size_t>(cells) * sizeof(Value);
}

// The cells `old` (of `oldCells`) grown to `cells`, the new ones reading 0.
Value* growCells(Value* old, std::uint64_t oldCells, std::uint64_t cells) {
#if defined(QUORIN_MAPPED_HEAP)
  void* grown = old == nullptr
                    ? ::mmap(nullptr, cellBytes(cells), PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                    : ::mremap(old, cellBytes(oldCells), cellBytes(cells), MREMAP_MAYMOVE);
  if (grown == MAP_FAILED) allocationFailed();
  return static_cast<Value*>(grown);
#else
  void* grown = std::realloc(old, cellBytes(cells));
  if (grown == nullptr) allocationFailed();
  // The zero bit pattern is the small Integer 0: unstored cells read 0.
  std::memset(static_cast<Value*>(grown) + oldCells, 0, cellBytes(cells - oldCells));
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

// One step of holding: the heap as it stood at step `id`, of the length it
// had then. Reads the values saved since, and every other cell from the
// heap itself. Shared by the views of the retrievals made in that step.
class Heap::Hold {
 public:
  Hold(Heap* heap, std::uint64_t id) : heap_(heap), id_(id) {}
  ~Hold() {
    if (hugeLength_ != nullptr) mpz_clear(hugeLength_->z);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  // Drops one view's reference; frees the hold after the last.
  void drop(std::vector<Value>& released) {
    if (--refs_ != 0) return;
    if (heap_ != nullptr) heap_->forget(this, released);
    delete this;
  }

  std::uint64_t refs_ = 1;
  Heap* heap_;  // null once the heap is gone (the whole machine is dropped)
  std::uint64_t id_;
  std::uint64_t length_ = 0;  // kHugeLength when hugeLength_ holds it
  struct BigLength {
    mpz_t z;
  };
  std::unique_ptr<BigLength> hugeLength_;
  Hold* older_ = nullptr;
  Hold* newer_ = nullptr;
};

// The held memory of one pending retrieval: a reference to its step.
class Heap::View final : public HeldMemory {
 public:
  explicit View(Hold* hold) : hold_(hold) {}
  ~View() override {
    for (const Value v : takeValues()) release(v);
  }

  Value lookup(Value knownAddress) const override {
    // A view outlives its heap only while the whole machine is dropped,
    // and nothing reads it then.
    if (hold_ == nullptr || hold_->heap_ == nullptr) return failureValue(Fault::IndexTooLarge);
    return hold_->heap_->lookup(knownAddress, hold_);
  }
  // Lets go of the step; what no other hold can read is handed over.
  std::vector<Value> takeValues() override {
    std::vector<Value> released;
    if (hold_ != nullptr) {
      Hold* hold = hold_;
      hold_ = nullptr;
      hold->drop(released);
    }
    return released;
  }

 private:
  Hold* hold_;
};

namespace {

// Saved values are swept for holds that are gone when there are more than
// this many, or twice as many as the last sweep kept.
constexpr std::uint64_t kMinCollect = 4096;

}  // namespace

Heap::~Heap() {
  // The cells' and saved values are released only once the heap's own
  // structures are empty: releasing a pending retrieval may drop a hold
  // on this heap.
  std::vector<Value> values;
  for (std::uint64_t i = 0; i < denseSize_ && boxedDense_ > 0; ++i) {
    if (!dense_[i].isSmall()) {
      --boxedDense_;
      values.push_back(dense_[i]);
    }
  }
  freeCells(dense_, denseSize_);
  dense_ = nullptr;
  denseSize_ = readable_ = storeLimit_ = 0;
  for (auto& entry : sparse_) values.push_back(entry.second);
  sparse_.clear();
  for (auto& entry : sparseHuge_) values.push_back(entry.second);
  sparseHuge_.clear();
  dropSaved(values);
  for (const Value v : values) release(v);
  for (Hold* h = oldest_; h != nullptr; h = h->newer_) h->heap_ = nullptr;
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
  updateStoreLimit();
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
    throw FatalError::errorCall(msg::kNegativeStore).because(Cause::NegativeStore);
  }
  retain(value);
  // A hold made after this store sees it: the next one is new.
  open_ = nullptr;
  if (small || mpzFitsU64(bigOf(address))) {
    const std::uint64_t a = small ? static_cast<std::uint64_t>(address.smallValue())
                                  : mpzLowU64(bigOf(address));
    if (newest_ != nullptr) preserve(a);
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
        mpz_init(hugeLength_);
        mpzSetU64(hugeLength_, a);
        mpz_add_ui(hugeLength_, hugeLength_, 1);
        hugeLengthInit_ = true;
        length_ = kHugeLength;
      }
    }
    updateReadable();
    return;
  }
  mpz_srcptr z = bigOf(address);
  std::string key = hexKey(z);
  if (newest_ != nullptr) preserveHuge(key);
  auto [slot, added] = sparseHuge_.try_emplace(std::move(key), Value::small(0));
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

Value Heap::liveWord(std::uint64_t a) const {
  if (a < denseSize_) return dense_[a];
  if (auto it = sparse_.find(a); it != sparse_.end()) return it->second;
  return Value::small(0);
}

Value Heap::lookup(Value address, const Hold* held) const {
  const std::uint64_t length = held != nullptr ? held->length_ : length_;
  mpz_srcptr hugeLength = held != nullptr ? (held->hugeLength_ != nullptr ? held->hugeLength_->z : nullptr)
                                          : (hugeLengthInit_ ? hugeLength_ : nullptr);
  // The first value saved after the hold was made, if any: what the cell
  // held then.
  auto savedIn = [held](const SavedList& list, Value& out) {
    auto it = std::upper_bound(list.begin(), list.end(), held->id_,
                               [](std::uint64_t id, const Saved& saved) { return id < saved.epoch; });
    if (it == list.end()) return false;
    out = it->value;
    return true;
  };
  Value found = Value::small(0);
  if (address.isSmall() || mpzFitsU64(bigOf(address))) {
    if (address.isSmall() && address.smallValue() < 0) return failureValue(Fault::NegativeIndex);
    const std::uint64_t a = address.isSmall() ? static_cast<std::uint64_t>(address.smallValue())
                                              : mpzLowU64(bigOf(address));
    if (length != kHugeLength && a >= length) return failureValue(Fault::IndexTooLarge);
    const auto it = held != nullptr ? saved_.find(a) : saved_.end();
    if (it == saved_.end() || !savedIn(it->second, found)) found = liveWord(a);
  } else {
    mpz_srcptr z = bigOf(address);
    if (mpz_sgn(z) < 0) return failureValue(Fault::NegativeIndex);
    if (hugeLength == nullptr || mpz_cmp(z, hugeLength) >= 0) return failureValue(Fault::IndexTooLarge);
    const std::string key = hexKey(z);
    const auto it = held != nullptr ? savedHuge_.find(key) : savedHuge_.end();
    if (it == savedHuge_.end() || !savedIn(it->second, found)) {
      if (auto cell = sparseHuge_.find(key); cell != sparseHuge_.end()) found = cell->second;
    }
  }
  retain(found);
  return found;
}

Value Heap::retrieveSlow(Value address) const { return lookup(address, nullptr); }

HeldMemory* Heap::hold() {
  if (open_ != nullptr) {
    ++open_->refs_;
    return new View(open_);
  }
  auto* h = new Hold(this, epoch_++);
  h->length_ = length_;
  if (length_ == kHugeLength) {
    h->hugeLength_ = std::make_unique<Hold::BigLength>();
    mpz_init_set(h->hugeLength_->z, hugeLength_);
  }
  h->older_ = newest_;
  (newest_ != nullptr ? newest_->newer_ : oldest_) = h;
  newest_ = h;
  open_ = h;
  if (collectAt_ == 0) collectAt_ = kMinCollect;
  if (seen_ == nullptr) seen_ = std::make_unique<SeenMark[]>(kSeenMarks);
  updateStoreLimit();
  return new View(h);
}

bool Heap::needsSaving(const SavedList* list) const {
  if (list == nullptr) return true;
  // Saved already in this step; or every live hold is older than the last
  // saving, and reads that value or an earlier one.
  const std::uint64_t last = list->back().epoch;
  return last != epoch_ && newest_->id_ >= last;
}

void Heap::preserve(std::uint64_t a) {
  // Within one step the holds only grow fewer, so an address seen to in
  // this step needs nothing more until the next.
  SeenMark& mark = seen_[a & (kSeenMarks - 1)];
  if (mark.epoch == epoch_ && mark.address == a) return;
  mark = SeenMark{a, epoch_};
  auto it = saved_.find(a);
  if (!needsSaving(it != saved_.end() ? &it->second : nullptr)) return;
  const Value old = liveWord(a);
  retain(old);
  if (it == saved_.end()) it = saved_.try_emplace(a).first;
  it->second.push_back(Saved{epoch_, old});
  if (++savedCount_ > collectAt_) collect();
}

void Heap::preserveHuge(const std::string& key) {
  auto it = savedHuge_.find(key);
  if (!needsSaving(it != savedHuge_.end() ? &it->second : nullptr)) return;
  Value old = Value::small(0);
  if (auto cell = sparseHuge_.find(key); cell != sparseHuge_.end()) old = cell->second;
  retain(old);
  if (it == savedHuge_.end()) it = savedHuge_.try_emplace(key).first;
  it->second.push_back(Saved{epoch_, old});
  if (++savedCount_ > collectAt_) collect();
}

void Heap::collect() {
  std::vector<std::uint64_t> live;
  for (const Hold* h = oldest_; h != nullptr; h = h->newer_) live.push_back(h->id_);
  // A value saved at step e, after one saved at step p, is read by the
  // holds of steps p to e - 1; it stays if one of them is alive.
  auto read = [&live](std::uint64_t from, std::uint64_t to) {
    const auto it = std::lower_bound(live.begin(), live.end(), from);
    return it != live.end() && *it < to;
  };
  std::vector<Value> released;
  std::uint64_t kept = 0;
  auto sweep = [&](auto& map) {
    for (auto entry = map.begin(); entry != map.end();) {
      SavedList& list = entry->second;
      std::uint64_t from = 0;
      std::size_t out = 0;
      for (const Saved& saved : list) {
        if (read(from, saved.epoch)) {
          list[out++] = saved;
        } else {
          released.push_back(saved.value);
        }
        from = saved.epoch;
      }
      list.resize(out);
      kept += out;
      entry = list.empty() ? map.erase(entry) : std::next(entry);
    }
  };
  sweep(saved_);
  sweep(savedHuge_);
  savedCount_ = kept;
  collectAt_ = std::max(kMinCollect, 2 * kept);
  // Releasing may drop holds, which touch the lists: they are settled now.
  for (const Value v : released) release(v);
}

// Every value saved for a hold goes to `released`, and nothing is saved
// any more.
void Heap::dropSaved(std::vector<Value>& released) {
  for (auto& entry : saved_) {
    for (const Saved& saved : entry.second) released.push_back(saved.value);
  }
  saved_.clear();
  for (auto& entry : savedHuge_) {
    for (const Saved& saved : entry.second) released.push_back(saved.value);
  }
  savedHuge_.clear();
}

void Heap::forget(Hold* held, std::vector<Value>& released) {
  (held->older_ != nullptr ? held->older_->newer_ : oldest_) = held->newer_;
  (held->newer_ != nullptr ? held->newer_->older_ : newest_) = held->older_;
  if (open_ == held) open_ = nullptr;
  if (newest_ != nullptr) return;
  // No hold is left: nothing saved can be read any more.
  dropSaved(released);
  savedCount_ = 0;
  collectAt_ = kMinCollect;
  updateStoreLimit();
}

std::uint64_t Heap::heldSteps() const {
  std::uint64_t n = 0;
  for (const Hold* h = oldest_; h != nullptr; h = h->newer_) ++n;
  return n;
}

std::string Heap::lengthText() const {
  if (length_ != kHugeLength) return std::to_string(length_);
  return integerText(hugeLength_);
}

}  // namespace quorin
