/*
 * Provides the slow path of push: when the array is full it is enlarged, or an error is raised
 * once the depth has reached the limit.
 */
#include "vm/callstack.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/fatal.hpp"
#include "base/messages.hpp"
#include "base/allocation.hpp"

namespace quorin {
namespace {

constexpr std::size_t kInitialCapacity = 256;

}  // namespace

CallStack::CallStack(std::size_t limit) : limit_(limit) {}

CallStack::~CallStack() { std::free(base_); }

void CallStack::grow() {
  const std::size_t size = this->size();
  if (size >= limit_) {
    throw FatalError::errorCall(std::string(msg::kCallStackFull) + std::to_string(limit_));
  }
  // Doubles from 256 but stops at the limit: a limit of 1000 gives 256, 512, 1000.
  const std::size_t capacity = std::min(std::max(size * 2, kInitialCapacity), limit_);
  void* grown = std::realloc(base_, capacity * sizeof(std::uint32_t));
  if (grown == nullptr) allocationFailed();
  base_ = static_cast<std::uint32_t*>(grown);
  // realloc may have moved the array, so both pointers are rebuilt from counts.
  top_ = base_ + size;
  end_ = base_ + capacity;
}

}  // namespace quorin
