#pragma once
// The value stack: a growing array of owned values, top last.
//
// Two guard entries sit below the bottom. They hold a boxed value that is
// never small, so that a fast path testing its operands for "small" also
// turns away a stack too short for it: the slow path then checks the size.
#include <cstddef>

#include "numbers/value.hpp"

namespace quorin {

// The value stack's largest size: 2^28 entries (2 GiB). A program that
// pushes without end stops here with a clear message instead of being
// killed by the operating system when memory runs out.
inline constexpr std::size_t kMaxValueStack = std::size_t{1} << 28;

class ValueStack {
 public:
  static constexpr std::size_t kGuards = 2;

  explicit ValueStack(std::size_t limit = kMaxValueStack);
  ValueStack(const ValueStack&) = delete;
  ValueStack& operator=(const ValueStack&) = delete;
  ~ValueStack();

  Value* base() const { return base_; }
  Value* top() const { return top_; }
  Value* end() const { return end_; }
  void setTop(Value* top) { top_ = top; }
  std::size_t size() const { return static_cast<std::size_t>(top_ - base_); }

  // Makes room for at least one more entry; raises at the limit.
  void grow();

 private:
  std::size_t limit_;
  Value* alloc_ = nullptr;
  Value* base_ = nullptr;
  Value* top_ = nullptr;
  Value* end_ = nullptr;
};

}  // namespace quorin
