#pragma once
// The call stack: the return positions of the calls in progress, most
// recent last, in a growing array.
#include <cstddef>
#include <cstdint>

namespace quorin {

// The call stack's largest depth: 2^28 calls in progress (1 GiB).
inline constexpr std::size_t kMaxCallDepth = std::size_t{1} << 28;

class CallStack {
 public:
  explicit CallStack(std::size_t limit = kMaxCallDepth);
  CallStack(const CallStack&) = delete;
  CallStack& operator=(const CallStack&) = delete;
  ~CallStack();

  bool empty() const { return top_ == base_; }

  // The array itself, for compiled code, which pushes and pops within it
  // and hands back its new top.
  std::uint32_t* base() const { return base_; }
  std::uint32_t* top() const { return top_; }
  std::uint32_t* end() const { return end_; }
  void setTop(std::uint32_t* top) { top_ = top; }
  std::size_t size() const { return static_cast<std::size_t>(top_ - base_); }

  void push(std::uint32_t position) {
    if (top_ == end_) [[unlikely]] grow();
    *top_++ = position;
  }
  // The most recent return position, removed. The stack must not be empty.
  std::uint32_t pop() { return *--top_; }
  // The return position of call `i` in progress, 0 the oldest (for reports).
  std::uint32_t at(std::size_t i) const { return base_[i]; }

 private:
  // Makes room for one more; raises at the limit.
  void grow();

  std::size_t limit_;
  std::uint32_t* base_ = nullptr;
  std::uint32_t* top_ = nullptr;
  std::uint32_t* end_ = nullptr;
};

}  // namespace quorin
