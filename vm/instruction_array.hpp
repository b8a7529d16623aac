#pragma once
// The program's decoded instructions: a flat array that grows by realloc,
// as the stacks and the heap do. A large program's array then moves its
// pages when it grows instead of being copied into fresh memory, which
// would touch every page of it twice over.
#include <cstddef>
#include <type_traits>

#include "isa/instruction.hpp"

namespace quorin {

class InstructionArray {
 public:
  InstructionArray() = default;
  InstructionArray(const InstructionArray&) = delete;
  InstructionArray& operator=(const InstructionArray&) = delete;
  ~InstructionArray();

  Instr* data() { return base_; }
  const Instr* data() const { return base_; }
  std::size_t size() const { return size_; }
  Instr& operator[](std::size_t i) { return base_[i]; }
  const Instr& operator[](std::size_t i) const { return base_[i]; }
  Instr& back() { return base_[size_ - 1]; }
  const Instr* begin() const { return base_; }
  const Instr* end() const { return base_ + size_; }

  void push_back(const Instr& instr) {
    if (size_ == capacity_) grow();
    base_[size_++] = instr;
  }

 private:
  static_assert(std::is_trivially_copyable_v<Instr>, "instructions move with their bytes");
  void grow();

  Instr* base_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace quorin
