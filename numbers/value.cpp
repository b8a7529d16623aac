// Cells, remembered failures, and carrying out pending computations.
#include "numbers/value.hpp"

#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "numbers/arith.hpp"
#include "numbers/gmp_word.hpp"
#include "numbers/held_memory.hpp"
#include "numbers/integer_text.hpp"

namespace quorin {
namespace {

// Failure cells live for the whole process; their reference count starts so
// high that no number of copies can bring it to zero.
constexpr std::uint64_t kImmortal = std::uint64_t{1} << 62;
constexpr int kFaultCount = static_cast<int>(Fault::NumberTooLarge) + 1;

std::array<FailureCell, kFaultCount> makeFailureCells() {
  std::array<FailureCell, kFaultCount> cells{};
  for (int i = 0; i < kFaultCount; ++i) {
    cells[i].refs = kImmortal;
    cells[i].kind = CellKind::Failure;
    cells[i].fault = static_cast<Fault>(i);
  }
  return cells;
}

std::array<FailureCell, kFaultCount> gFailureCells = makeFailureCells();

PendingCell* asPending(Cell* c) { return static_cast<PendingCell*>(c); }

bool isUnsettledPending(Value v) { return !v.isSmall() && v.cell()->kind == CellKind::Pending; }

bool isFailure(Value v) { return !v.isSmall() && v.cell()->kind == CellKind::Failure; }

}  // namespace

void destroyCell(Cell* first) {
  // Iterative, so that dropping a chain of millions of pending computations
  // needs no deep native recursion.
  std::vector<Cell*> work{first};
  while (!work.empty()) {
    Cell* c = work.back();
    work.pop_back();
    auto drop = [&work](Value v) {
      if (!v.isSmall() && --v.cell()->refs == 0) work.push_back(v.cell());
    };
    switch (c->kind) {
      case CellKind::Big: {
        auto* big = static_cast<BigCell*>(c);
        mpz_clear(big->z);
        delete big;
        break;
      }
      case CellKind::Failure:
        break;  // immortal
      case CellKind::Pending: {
        auto* p = asPending(c);
        drop(p->left);
        drop(p->right);
        delete p->deferred;
        if (p->memory != nullptr) {
          // What only the held memory kept joins the work instead of being
          // released from inside it.
          for (const Value v : p->memory->takeValues()) drop(v);
          delete p->memory;
        }
        delete p;
        break;
      }
      case CellKind::Resolved: {
        auto* p = asPending(c);
        drop(p->result);
        delete p;
        break;
      }
    }
  }
}

Value failureValue(Fault f) { return Value::boxed(&gFailureCells[static_cast<int>(f)]); }

Value fromMpz(mpz_srcptr z) {
  if (mpzFitsI64(z)) {
    const std::int64_t v = mpzGetI64(z);
    if (Value::fitsSmall(v)) return Value::small(v);
  }
  auto* big = new BigCell;
  big->refs = 1;
  big->kind = CellKind::Big;
  mpz_init_set(big->z, z);
  return Value::boxed(big);
}

namespace {

Value newPending(PendingOp op, Value left, Value right) {
  auto* p = new PendingCell;
  p->refs = 1;
  p->kind = CellKind::Pending;
  p->op = op;
  p->left = left;
  p->right = right;
  p->result = Value::small(0);
  p->memory = nullptr;
  p->deferred = nullptr;
  return Value::boxed(p);
}

}  // namespace

Value makePending(ArithOp op, Value left, Value right) { return newPending(pendingOf(op), left, right); }

Value makePendingRetrieve(Value address, HeldMemory* memory) {
  const Value v = newPending(PendingOp::Retrieve, address, Value::small(0));
  asPending(v.cell())->memory = memory;
  return v;
}

Value makePendingDeferred(Deferred* deferred) {
  const Value v = newPending(PendingOp::Deferred, Value::small(0), Value::small(0));
  asPending(v.cell())->deferred = deferred;
  return v;
}

Value takeKnown(Value v) {
  if (v.isSmall() || v.cell()->kind != CellKind::Resolved) return v;
  auto* r = asPending(v.cell());
  const Value result = r->result;
  if (r->refs == 1) {
    // Held by nothing else: the result moves out instead of being shared.
    r->result = Value::small(0);
  } else {
    retain(result);
  }
  release(v);
  return result;
}

bool isKnown(Value v) { return v.isSmall() || v.cell()->kind == CellKind::Big; }
bool isPending(Value v) { return isUnsettledPending(v); }

namespace {

// Lets go of the memory that a pending retrieval held, releasing what only
// it kept.
void dropMemory(PendingCell* p) {
  HeldMemory* memory = p->memory;
  if (memory == nullptr) return;
  p->memory = nullptr;
  const std::vector<Value> kept = memory->takeValues();
  delete memory;
  for (const Value v : kept) release(v);
}

// Records the owned `result` of a pending computation and drops its operands.
void resolve(PendingCell* p, Value result) {
  const Value left = p->left;
  const Value right = p->right;
  p->left = p->right = Value::small(0);
  p->kind = CellKind::Resolved;
  p->result = result;
  delete p->deferred;
  p->deferred = nullptr;
  release(left);
  release(right);
  dropMemory(p);
}

// One step of a pending retrieval or of what stands for a value: true when
// `p` is resolved or has been rewritten, false when `waitFor` must be
// carried out first.
bool stepRetrieve(PendingCell* p, PendingCell*& waitFor) {
  const Value operand = resolvedOrSelf(p->left);
  if (isUnsettledPending(operand)) {
    waitFor = asPending(operand.cell());
    return false;
  }
  if (p->op == PendingOp::Alias || isFailure(operand)) {
    retain(operand);
    resolve(p, operand);
    return true;
  }
  // The address is known: look it up in the heap as it stood, and stand
  // for the cell's value, which may itself still be pending.
  const Value cell = p->memory->lookup(operand);
  const Value address = p->left;
  p->left = cell;
  p->op = PendingOp::Alias;
  release(address);
  dropMemory(p);
  return true;
}

// Carries out every pending computation that `root` depends on, deepest
// first, with an explicit stack instead of native recursion.
void carryOut(PendingCell* root) {
  std::vector<PendingCell*> work{root};
  while (!work.empty()) {
    PendingCell* p = work.back();
    if (p->kind == CellKind::Resolved) {
      work.pop_back();
      continue;
    }
    if (p->op == PendingOp::Deferred) {
      resolve(p, p->deferred->compute());
      work.pop_back();
      continue;
    }
    if (p->op == PendingOp::Retrieve || p->op == PendingOp::Alias) {
      PendingCell* waitFor = nullptr;
      if (!stepRetrieve(p, waitFor)) work.push_back(waitFor);
      continue;
    }
    const auto op = static_cast<ArithOp>(p->op);
    const bool rightFirst = op == ArithOp::Divide || op == ArithOp::Modulo;
    const Value first = resolvedOrSelf(rightFirst ? p->right : p->left);
    if (isUnsettledPending(first)) {
      work.push_back(asPending(first.cell()));
      continue;
    }
    if (isFailure(first)) {
      retain(first);
      resolve(p, first);
      work.pop_back();
      continue;
    }
    if (rightFirst && first.isSmall() && first.smallValue() == 0) {
      resolve(p, failureValue(Fault::DivideByZero));
      work.pop_back();
      continue;
    }
    const Value second = resolvedOrSelf(rightFirst ? p->left : p->right);
    if (isUnsettledPending(second)) {
      work.push_back(asPending(second.cell()));
      continue;
    }
    if (isFailure(second)) {
      retain(second);
      resolve(p, second);
      work.pop_back();
      continue;
    }
    // The operands' references move into the computation, so that an
    // intermediate result that nothing else holds is reused in place.
    const Value l = takeKnown(p->left);
    const Value r = takeKnown(p->right);
    p->left = p->right = Value::small(0);
    resolve(p, computeOwned(op, l, r));
    work.pop_back();
  }
}

}  // namespace

Value settle(Value v) {
  if (v.isSmall()) return v;
  Cell* c = v.cell();
  if (c->kind == CellKind::Pending) carryOut(asPending(c));
  return resolvedOrSelf(v);
}

Value forceSlow(Value v) {
  for (;;) {
    if (v.isSmall()) return v;
    Cell* c = v.cell();
    switch (c->kind) {
      case CellKind::Big:
        return v;
      case CellKind::Failure:
        raise(static_cast<FailureCell*>(c)->fault);
      case CellKind::Resolved:
        v = asPending(c)->result;
        continue;
      case CellKind::Pending:
        carryOut(asPending(c));
        v = asPending(c)->result;
        continue;
    }
  }
}

int knownSign(Value known) {
  if (known.isSmall()) return (known.smallValue() > 0) - (known.smallValue() < 0);
  return mpz_sgn(static_cast<BigCell*>(known.cell())->z);
}

std::string decimalText(Value known) {
  if (known.isSmall()) return std::to_string(known.smallValue());
  return integerText(static_cast<BigCell*>(known.cell())->z);
}

}  // namespace quorin
