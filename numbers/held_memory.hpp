#pragma once
// A memory held by a pending Retrieve: the heap as it stood when the
// Retrieve was performed. The value layer only looks a known address up in
// it and drops it; the machine's heap says how it is kept (without a copy).
#include <vector>

#include "numbers/value.hpp"

namespace quorin {

class HeldMemory {
 public:
  HeldMemory() = default;
  HeldMemory(const HeldMemory&) = delete;
  HeldMemory& operator=(const HeldMemory&) = delete;
  virtual ~HeldMemory() = default;

  // The value at a known address as a new reference: the cell's value, or
  // the remembered failure for an address outside the memory.
  virtual Value lookup(Value knownAddress) const = 0;

  // Lets go of the memory and hands over the references to boxed values
  // that only it kept, so that dropping it releases them without deep
  // recursion.
  virtual std::vector<Value> takeValues() = 0;
};

}  // namespace quorin
