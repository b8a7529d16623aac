#pragma once
// Machine values. A Value is one word: a small Integer held inline, or a
// reference to a shared cell holding a GMP Integer, a remembered failure, or
// a pending computation. Copies of a boxed value share one cell, so a
// pending computation is carried out at most once whatever number of stack
// entries and heap cells hold it.
//
// Ownership is explicit: whoever stores a Value in a stack slot, heap cell
// or instruction owns one reference; retain() and release() move references.
// Small values need neither and cost nothing.
#include <gmp.h>

#include <cstdint>
#include <string>

#include "base/fatal.hpp"

namespace quorin {

struct Cell;

struct Value {
  // Small: the Integer shifted left by one (low bit 0), so that tagged
  // addition and subtraction are plain machine operations.
  // Boxed: the address of a Cell with the low bit set. A word of 64 bits
  // on every target, so that the inline range is the same where pointers
  // are narrower (wasm32).
  std::uint64_t bits;

  // The inline range: 63-bit two's complement.
  static constexpr std::int64_t kSmallMin = -(std::int64_t{1} << 62);
  static constexpr std::int64_t kSmallMax = (std::int64_t{1} << 62) - 1;

  static constexpr bool fitsSmall(std::int64_t v) { return v >= kSmallMin && v <= kSmallMax; }
  static constexpr Value small(std::int64_t v) { return Value{static_cast<std::uint64_t>(v) << 1}; }
  static Value boxed(Cell* c) { return Value{std::uint64_t{reinterpret_cast<std::uintptr_t>(c)} | 1u}; }

  constexpr bool isSmall() const { return (bits & 1u) == 0; }
  constexpr std::int64_t smallValue() const { return static_cast<std::int64_t>(bits) >> 1; }
  constexpr std::int64_t tagged() const { return static_cast<std::int64_t>(bits); }
  Cell* cell() const { return reinterpret_cast<Cell*>(static_cast<std::uintptr_t>(bits - 1)); }
};

static_assert(sizeof(Value) == 8);

enum class CellKind : std::uint8_t {
  Big,       // a known Integer outside the small range
  Failure,   // a remembered failure, raised whenever the value is needed
  Pending,   // an Infix whose operands are not all known, or too costly to do now
  Resolved,  // a pending computation carried out: `result` holds its value
};

struct Cell {
  std::uint64_t refs;
  CellKind kind;
};

struct BigCell : Cell {
  mpz_t z;
};

struct FailureCell : Cell {
  Fault fault;
};

class HeldMemory;

// The arithmetic of Infix, in the order of the language's operators.
enum class ArithOp : std::uint8_t { Plus, Minus, Times, Divide, Modulo };

// What a pending computation computes: an arithmetic operator; Retrieve,
// the cell at a pending address in a held memory; Alias, which stands for
// another value (a retrieved cell that was pending in its turn); or
// Deferred, a computation of its own (the number of a ReadNum line).
enum class PendingOp : std::uint8_t { Plus, Minus, Times, Divide, Modulo, Retrieve, Alias, Deferred };

constexpr PendingOp pendingOf(ArithOp op) { return static_cast<PendingOp>(op); }

// A pending computation whose inputs are not machine values (the parse
// result of a ReadNum line). Carried out at most once.
class Deferred {
 public:
  virtual ~Deferred() = default;
  // The result as an owned value, known or a remembered failure.
  virtual Value compute() = 0;
};

// A pending computation. `op` is an arithmetic operator of `left` and
// `right`; or Retrieve, the cell at address `left` of `memory`, the heap as
// it stood when the Retrieve was performed; or Alias, which stands for
// `left` itself; or Deferred, what `deferred` computes. Once carried out,
// the operands are released and `result` holds a known value or a failure,
// never another pending one.
struct PendingCell : Cell {
  PendingOp op;
  Value left;
  Value right;
  Value result;
  HeldMemory* memory;
  Deferred* deferred;
};

void destroyCell(Cell* c);

inline void retain(Value v) {
  if (!v.isSmall()) ++v.cell()->refs;
}

inline void release(Value v) {
  if (!v.isSmall() && --v.cell()->refs == 0) destroyCell(v.cell());
}

// The value of a remembered failure. Failure cells are shared and never freed.
Value failureValue(Fault f);

// A new value holding an Integer: inline when it fits, otherwise a new cell.
Value fromMpz(mpz_srcptr z);

// A pending computation of `left op right`, owning both operand references.
Value makePending(ArithOp op, Value left, Value right);
// A pending retrieval of the cell at the pending `address` (owned) in the
// held memory `memory` (owned).
Value makePendingRetrieve(Value address, HeldMemory* memory);
// A pending computation carried out by `deferred` (owned).
Value makePendingDeferred(Deferred* deferred);

// What a value is once it is needed: small, or a Big cell. Raises a
// remembered failure; carries out a pending computation (without deep
// recursion, however long the chain). The result is borrowed from `v`.
Value forceSlow(Value v);
inline Value force(Value v) {
  if (v.isSmall()) [[likely]] return v;
  return forceSlow(v);
}

// A carried-out computation's result in place of the computation; any
// other value as it is. Borrowed from `v`; computes nothing.
inline Value resolvedOrSelf(Value v) {
  if (!v.isSmall() && v.cell()->kind == CellKind::Resolved) return static_cast<PendingCell*>(v.cell())->result;
  return v;
}

// Consumes one reference to a value that is known, or carried out with a
// known result, and gives an owned reference to the known value. A result
// that only `v` held moves out of it rather than being shared, so that
// whoever takes it may compute in place.
Value takeKnown(Value v);

// What a value is once carried out, without raising: small, Big, or a
// failure cell. Borrowed from `v`.
Value settle(Value v);

// True when the value is known, that is, small or Big (not failed or pending).
bool isKnown(Value v);
bool isPending(Value v);

// Sign of a known value: -1, 0 or 1.
int knownSign(Value known);

// Decimal text of a known value.
std::string decimalText(Value known);

}  // namespace quorin
