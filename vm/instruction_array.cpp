/*
 * Doubles the instruction storage when push_back finds it full, which may move every element.
 */
#include "vm/instruction_array.hpp"

#include <algorithm>
#include <cstdlib>

#include "base/allocation.hpp"

namespace quorin {
namespace {

constexpr std::size_t kInitialCapacity = 256;

}  // namespace

InstructionArray::~InstructionArray() { std::free(base_); }

void InstructionArray::grow() {
  // Doubling 0 would stay 0, so the first growth gives 256, the next 512.
  const std::size_t capacity = std::max(capacity_ * 2, kInitialCapacity);
  void* grown = std::realloc(base_, capacity * sizeof(Instr));
  if (grown == nullptr) allocationFailed();
  base_ = static_cast<Instr*>(grown);
  capacity_ = capacity;
}

}  // namespace quorin
