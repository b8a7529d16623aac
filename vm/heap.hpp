#pragma once
// The machine's heap: cells addressed by Integers from 0.
//
// The logical length is one more than the highest address ever stored; a
// cell below it that was never stored reads 0, and reading at or beyond it
// is "index too large". Low addresses live in a flat array that grows as
// stores reach just past its end; a store far beyond it (2^62, 10^30) goes
// to a sparse map instead of allocating the gap.
//
// A pending retrieval holds the heap as it stood at its step (hold()),
// without copying it: while any such hold is alive, a store first saves the
// value it replaces, once per address and step of holding, so that the
// holds read the old value and every other cell from the heap itself. N
// holds cost what the stores after them changed, not N copies of the heap.
#include <gmp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "numbers/held_memory.hpp"
#include "numbers/value.hpp"

namespace quorin {

class Heap {
 public:
  // The flat array grows to take a store at address a when a is below twice
  // its size plus this reach (in cells): dense programs stay flat, and a
  // lone store at a huge address costs one map entry.
  static constexpr std::uint64_t kDenseReach = std::uint64_t{1} << 20;
  // The flat array's largest size: 2^28 cells (2 GiB). Stores that leap
  // ahead one reach at a time would otherwise make it grow geometrically,
  // zero-filled, with few cells in use; above this, cells are sparse.
  static constexpr std::uint64_t kMaxDenseCells = std::uint64_t{1} << 28;

  Heap() = default;
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
  ~Heap();

  // Stores `value` at a known address; the cell takes its own reference.
  // A negative address raises our own fatal error: there is no cell below 0.
  void store(Value address, Value value) {
    if (!tryStore(address, value)) storeSlow(address, value);
  }

  // The common case of store: a small address inside the flat array, and
  // no hold that needs the cell's old value.
  bool tryStore(Value address, Value value) {
    if (address.isSmall()) {
      const auto a = static_cast<std::uint64_t>(address.smallValue());
      if (a < storeLimit_) [[likely]] {
        retain(value);
        replaceDense(a, value);
        grewTo(a);
        return true;
      }
    }
    return false;
  }
  // The commonest case of all: a small value at a small address inside the
  // flat array. The value needs no reference; the stack's entries neither.
  bool tryStoreWord(Value address, Value value) {
    const auto a = static_cast<std::uint64_t>(address.smallValue());
    if (((address.bits | value.bits) & 1u) != 0 || a >= storeLimit_) return false;
    const Value old = dense_[a];
    dense_[a] = value;
    grewTo(a);
    if (!old.isSmall()) [[unlikely]] {
      --boxedDense_;
      release(old);
    }
    return true;
  }
  [[gnu::cold]] void storeSlow(Value address, Value value);

  // The value at a known address as a new reference: the cell's value
  // (shared, not copied), or the remembered failure for an address outside
  // the memory, raised only if the value is needed.
  Value retrieve(Value address) const {
    if (address.isSmall()) {
      const auto a = static_cast<std::uint64_t>(address.smallValue());
      if (a < readable_) [[likely]] {
        const Value v = dense_[a];
        retain(v);
        return v;
      }
    }
    return retrieveSlow(address);
  }

  // The small value at a constant address (a small one, as a word; a
  // negative one wraps past every bound) inside the flat array, if that is
  // what the cell holds: the fast read that needs no reference.
  bool wordAt(std::uint64_t a, Value& out) const {
    if (a >= readable_) return false;
    out = dense_[a];
    return out.isSmall();
  }

  // retrieve() of a constant small address, given also as the word `a`.
  Value retrieveAt(std::uint64_t a, Value address) const {
    if (a < readable_) [[likely]] {
      const Value v = dense_[a];
      retain(v);
      return v;
    }
    return retrieveSlow(address);
  }

  // The heap as it stands, held for a retrieval that reads it later (owned
  // by the caller). Holds made with no store between them share one step.
  HeldMemory* hold();

  // The flat array as compiled code sees it: it loads small values below
  // the readable length, and stores small values in place below the store
  // limit (none while a hold is alive, since a hold needs the old value);
  // a store at or past the readable length makes that the new readable and
  // logical length, which it hands back. Compiled code makes no hold.
  struct Flat {
    Value* cells;
    std::uint64_t storeLimit;
    std::uint64_t readable;
    std::uint64_t length;
  };
  Flat flat() const { return Flat{dense_, storeLimit_, readable_, length_}; }
  // Boxed values in the flat array (compiled code reads no old value of a
  // store while there are none).
  std::uint64_t boxedDenseCells() const { return boxedDense_; }
  void setFlatLengths(std::uint64_t readable, std::uint64_t length) {
    readable_ = readable;
    length_ = length;
  }

  // The logical length as decimal text (for tests and diagnostics).
  std::string lengthText() const;
  // How many steps are held, and how many replaced values are kept for
  // them (for tests and diagnostics).
  std::uint64_t heldSteps() const;
  std::uint64_t savedValues() const { return savedCount_; }

 private:
  class Hold;
  class View;
  struct Saved {
    std::uint64_t epoch;  // saved by the first store of this step of holding
    Value value;          // the value it replaced (owned)
  };
  using SavedList = std::vector<Saved>;

  [[gnu::cold]] Value retrieveSlow(Value address) const;
  // The cell at `address` as seen by `held`, or by the heap itself when it
  // is null, as a new reference.
  Value lookup(Value address, const Hold* held) const;
  // The value that a word address holds now (borrowed).
  Value liveWord(std::uint64_t a) const;
  // Saves the value at an address before a store replaces it, if a hold may
  // need it.
  void preserve(std::uint64_t a);
  void preserveHuge(const std::string& key);
  bool needsSaving(const SavedList* list) const;
  // Drops saved values that no live hold can read any more.
  void collect();
  // A hold's last reference went: the values that no hold can read any more
  // are appended to `released`.
  void forget(Hold* held, std::vector<Value>& released);
  // Every value saved for a hold goes to `released`; nothing stays saved.
  void dropSaved(std::vector<Value>& released);
  void updateStoreLimit() { storeLimit_ = newest_ != nullptr ? 0 : denseSize_; }
  void growDense(std::uint64_t address);
  // After a store at `a` inside the flat array: the length covers it.
  void grewTo(std::uint64_t a) {
    // Below readable_ nothing changes; at or above it, readable_ is the
    // length itself (a store inside the flat array never passes its end).
    if (a >= readable_) length_ = readable_ = a + 1;
  }
  // Puts an owned value in a flat cell, dropping the one it held.
  void replaceDense(std::uint64_t a, Value value) {
    const Value old = dense_[a];
    dense_[a] = value;
    boxedDense_ += static_cast<std::uint64_t>(!value.isSmall()) - static_cast<std::uint64_t>(!old.isSmall());
    release(old);
  }
  void updateReadable() { readable_ = length_ < denseSize_ ? length_ : denseSize_; }
  void replace(Value& slot, Value value);

  Value* dense_ = nullptr;
  std::uint64_t denseSize_ = 0;
  // The flat cells that a store may write directly: all of them, or none
  // while a hold is alive.
  std::uint64_t storeLimit_ = 0;
  // How many flat cells hold boxed values: when none do, dropping the heap
  // need not visit the cells (most of a large flat array may never have
  // been touched).
  std::uint64_t boxedDense_ = 0;
  // The logical length while it fits a word; kHugeLength when it does not,
  // and then hugeLength_ holds it.
  static constexpr std::uint64_t kHugeLength = UINT64_MAX;
  std::uint64_t length_ = 0;
  // The cells that the flat array can answer for: min(length_, denseSize_).
  std::uint64_t readable_ = 0;
  mpz_t hugeLength_;
  bool hugeLengthInit_ = false;
  // Cells at word-sized addresses beyond the flat array.
  std::unordered_map<std::uint64_t, Value> sparse_;
  // Cells at addresses of 2^64 and more, keyed by their hexadecimal text.
  std::unordered_map<std::string, Value> sparseHuge_;

  // The live holds, oldest first; the newest one while no store has
  // happened since it was made; the step of holding (each hold made after a
  // store starts a new one).
  Hold* oldest_ = nullptr;
  Hold* newest_ = nullptr;
  Hold* open_ = nullptr;
  std::uint64_t epoch_ = 1;
  // The values that stores replaced while holds were alive, per address,
  // in the order they were saved.
  std::unordered_map<std::uint64_t, SavedList> saved_;
  std::unordered_map<std::string, SavedList> savedHuge_;
  std::uint64_t savedCount_ = 0;
  std::uint64_t collectAt_ = 0;
  // The word addresses whose old values this step has already seen to (a
  // direct-mapped cache, made at the first hold): a loop that stores to the
  // same cells while a hold lives looks nothing up after their first store.
  struct SeenMark {
    std::uint64_t address;
    std::uint64_t epoch;  // 0: none (steps count from 1)
  };
  static constexpr std::uint64_t kSeenMarks = std::uint64_t{1} << 12;
  std::unique_ptr<SeenMark[]> seen_;
};

}  // namespace quorin
