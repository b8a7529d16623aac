/*
 * Keeps the stack in one realloc'd block, guards first, then the owned entries from base_ to top_.
 * Growing can move the block, so pointers obtained from base(), top() or end() must be read again
 * after grow().
 */
#include "vm/stack.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "base/messages.hpp"
#include "base/allocation.hpp"

namespace quorin {
namespace {

constexpr std::size_t kInitialCapacity = 1024;

// Any value that is not small serves as a guard; this one is never freed.
Value guardValue() { return failureValue(Fault::IndexTooLarge); }

Value* allocate(Value* old, std::size_t entries) {
  void* p = std::realloc(old, (entries + ValueStack::kGuards) * sizeof(Value));
  if (p == nullptr) allocationFailed();
  return static_cast<Value*>(p);
}

}  // namespace

ValueStack::ValueStack(std::size_t limit) : limit_(limit) {
  const std::size_t capacity = std::min(kInitialCapacity, std::max<std::size_t>(limit_, 1));
  alloc_ = allocate(nullptr, capacity);
  for (std::size_t i = 0; i < kGuards; ++i) alloc_[i] = guardValue();
  base_ = top_ = alloc_ + kGuards;
  end_ = base_ + capacity;
}

ValueStack::~ValueStack() {
  // Starts above the guards, which hold no owned entry.
  for (Value* p = base_; p != top_; ++p) release(*p);
  std::free(alloc_);
}

void ValueStack::grow() {
  // Taken before the realloc, because top_ is rebuilt from it; a caller holding its own top must
  // call setTop first.
  const std::size_t size = this->size();
  if (size >= limit_) {
    throw FatalError::errorCall(std::string(msg::kValueStackFull) + std::to_string(limit_) + " entries");
  }
  // Doubles up to the limit: with a limit of 1500, 1024 entries become 1500, not 2048.
  const std::size_t capacity = std::min(static_cast<std::size_t>(end_ - base_) * 2, limit_);
  alloc_ = allocate(alloc_, capacity);
  base_ = alloc_ + kGuards;
  top_ = base_ + size;
  end_ = base_ + capacity;
}

}  // namespace quorin
