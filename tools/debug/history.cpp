/*
 * Records which instruction made each unknown value and which one last wrote each heap cell, by
 * looking at the machine before every instruction. Each look first completes the notes on the
 * previous instruction, whose result is now on the stack, then moves a shadow stack ahead to what
 * the coming instruction will leave. Origin numbers travel with values from stack to cell and
 * back, and link to their operands' origins, so a failure can be followed down to the instruction
 * behind it. `startRun` must precede each run, as steps and origin numbers count from its reset.
 */
#include "history.hpp"

#include <algorithm>

#include "debug_messages.hpp"
#include "session_util.hpp"
#include "values.hpp"

namespace quorin::debugger {

namespace {

// Operands longer than this are left out of an origin's line.
constexpr std::size_t kMostOperandText = 40;

// A pending or failed value is the kind that needs an origin. The small test must come first,
// because only a value that is not small has a cell to look into.
bool known(Value v) { return v.isSmall() || v.cell()->kind == CellKind::Big; }

// The text of a Seen value for an origin, or "" when too long.
std::string shortShown(const Seen& v) {
  std::string text = v.shown();
  return text.size() <= kMostOperandText ? text : std::string();
}

bool isInfix(Opcode op) {
  return op == Opcode::Plus || op == Opcode::Minus || op == Opcode::Times || op == Opcode::Divide ||
         op == Opcode::Modulo;
}

}  // namespace

// Only the member that matches `small` is set; the other keeps whatever an earlier value left
// there, so readers must go through `shown()` or test `small` first.
void Seen::set(Value v, bool cell) {
  small = v.isSmall();
  if (small) {
    number = v.smallValue();
  } else {
    text = cell ? describeCell(v) : describe(v);
  }
}

void History::startRun() {
  steps_ = 0;
  shadow_.clear();
  cellOrigins_.clear();
  origins_.clear();
  writes_.clear();
  lowWrites_.clear();
  lowWritten_.clear();
  writeCount_ = 0;
  writing_ = false;
  cut_ = false;
  open_ = false;
}

// An estimate: two pointers per map entry stand for the node's overhead, `vector<bool>` is counted
// at eight entries to the byte, and the texts of replaced values are left out.
std::size_t History::bytes() const {
  std::size_t n = shadow_.capacity() * sizeof(std::uint32_t) + origins_.capacity() * sizeof(Origin);
  n += cellOrigins_.size() * (sizeof(std::uint64_t) + sizeof(std::uint32_t) + 2 * sizeof(void*));
  n += writes_.size() * (sizeof(std::uint64_t) + sizeof(Write) + 2 * sizeof(void*));
  n += lowWrites_.capacity() * sizeof(Write) + lowWritten_.capacity() / 8;
  for (const Origin& o : origins_) n += o.operands.capacity() + o.lineText.capacity();
  return n;
}

// Numbers start at 1 so that 0 can mean no origin: the first one stored gets 1 and lies at index
// 0. When the store is full the result is 0, which callers can use like any value without an
// origin.
std::uint32_t History::newOrigin(Origin o) {
  if (origins_.size() >= kMostOrigins) {
    cut_ = true;
    return 0;
  }
  origins_.push_back(std::move(o));
  return static_cast<std::uint32_t>(origins_.size());
}

// Changes only the top end: entries too many are dropped, missing ones are added with no origin,
// and those at the bottom keep theirs.
void History::refitShadow(std::size_t size) { shadow_.resize(size, 0); }

void History::recordWrite(const VMState& s, std::uint64_t address, std::uint32_t position) {
  // Kept until the instruction has been performed: a stop before it shows
  // the write before.
  const Value old = s.memory.retrieve(Value::small(static_cast<std::int64_t>(address)));
  writing_ = true;
  writeAddress_ = address;
  write_.step = steps_;
  write_.position = position;
  write_.replacedValue.set(old, true);
  // `Seen` keeps only a number or a text, so the retrieved value can be let go once it has been
  // noted, and not before.
  release(old);
}

// Finds a cell's record, or makes one if `create` is set. `writeCount_` covers both stores, so at
// the limit a new cell gets null while cells already recorded can still be updated. The two low
// vectors grow together and keep equal sizes; with size 8, address 9 gives max(10, 16) = 16.
// Growth moves the records, so earlier pointers must not be kept.
Write* History::writeAt(std::uint64_t address, bool create) {
  if (address < kMostWrites) {
    const auto a = static_cast<std::size_t>(address);
    if (a < lowWritten_.size() && lowWritten_[a]) return &lowWrites_[a];
    if (!create) return nullptr;
    if (writeCount_ >= kMostWrites) return nullptr;
    if (a >= lowWrites_.size()) {
      const std::size_t size = std::min<std::size_t>(kMostWrites, std::max<std::size_t>(a + 1, 2 * lowWrites_.size()));
      lowWrites_.resize(size);
      lowWritten_.resize(size, false);
    }
    lowWritten_[a] = true;
    ++writeCount_;
    return &lowWrites_[a];
  }
  const auto found = writes_.find(address);
  if (found != writes_.end()) return &found->second;
  if (!create || writeCount_ >= kMostWrites) return nullptr;
  ++writeCount_;
  return &writes_.emplace(address, Write{}).first->second;
}

void History::commitWrite() {
  if (!writing_) return;
  writing_ = false;
  Write* w = writeAt(writeAddress_, true);
  if (!w) {
    cut_ = true;
    return;
  }
  w->step = write_.step;
  w->position = write_.position;
  w->replacedValue.small = write_.replacedValue.small;
  w->replacedValue.number = write_.replacedValue.number;
  // The text is copied only when it belongs to this value; for a small one it may be left over
  // from an earlier write.
  if (!write_.replacedValue.small) w->replacedValue.text = write_.replacedValue.text;
}

void History::finishPrevious(const VMState& s, const InputLog& input) {
  open_ = false;
  const std::size_t size = s.valstack.size();
  const Value* base = s.valstack.base();
  // The previous instruction has been performed by now, so the top entry is its result.
  const Value top = size > 0 ? base[size - 1] : Value::small(0);
  if (isInfix(op_) || op_ == Opcode::Retrieve) {
    std::uint32_t made = 0;
    if (size > 0 && !known(top)) {
      const Value settled = resolvedOrSelf(top);
      const bool ownFault =
          op_ == Opcode::Retrieve &&
          ((!settled.isSmall() && settled.cell()->kind == CellKind::Pending &&
            static_cast<const PendingCell*>(settled.cell())->op == PendingOp::Retrieve) ||
           (!settled.isSmall() && settled.cell()->kind == CellKind::Failure &&
            (static_cast<const FailureCell*>(settled.cell())->fault == Fault::IndexTooLarge ||
             static_cast<const FailureCell*>(settled.cell())->fault == Fault::NegativeIndex)));
      // The Retrieve itself did not fail here; it loaded a value that was already unknown. The
      // entry then takes the cell's origin instead of a new one: if cell 5 was stored from a sum
      // of origin 3, retrieving it gives 3 again.
      if (op_ == Opcode::Retrieve && !ownFault && address_) {
        const auto at = cellOrigins_.find(*address_);
        made = at == cellOrigins_.end() ? 0 : at->second;
      } else {
        Origin o;
        o.step = steps_;
        o.position = position_;
        o.op = op_;
        if (op_ != Opcode::Retrieve) {
          const std::string lt = shortShown(left_), rt = shortShown(right_);
          if (!lt.empty() && !rt.empty()) o.operands = lt + msg::kOperandsAnd + rt;
        }
        o.rightIsZero = rightIsZero_;
        o.left = leftOrigin_;
        o.right = rightOrigin_;
        if (op_ == Opcode::Retrieve) o.address = shortShown(addressSeen_);
        made = newOrigin(std::move(o));
      }
    }
    fitShadow(size);
    if (size > 0) shadow_[size - 1] = made;
    return;
  }
  if (op_ == Opcode::ReadNum && address_) {
    const std::size_t after = input.consumed();
    Origin o;
    o.step = steps_;
    o.position = position_;
    o.op = op_;
    o.address = shortShown(addressSeen_);
    if (input.whole()) {
      o.inputLine = input.lineNumberAt(inputBefore_);
      o.lineText = input.lineText(inputBefore_, after);
      if (o.lineText.size() > kMostOperandText) o.lineText = o.lineText.substr(0, kMostOperandText) + "...";
    }
    const std::uint32_t made = newOrigin(std::move(o));
    // `before` has already erased the cell's old origin, so when no new one could be made the cell
    // is left with none rather than a stale one.
    if (made != 0) cellOrigins_[*address_] = made;
  }
  fitShadow(size);
}

// Finishing comes before the count is raised because `finishPrevious` stamps origins with
// `steps_`: the result of instruction 5 is noted at the sixth look, while the count is still 5.
void History::before(const VMState& s, const ProgramText& text, const InputLog& input) {
  commitWrite();
  if (open_) finishPrevious(s, input);
  const std::uint32_t position = s.pcounter;
  ++steps_;
  if (position >= text.count()) return;
  const Opcode op = text.op(position);
  const std::size_t size = s.valstack.size();
  const OpcodeInfo& inf = info(op);
  neededCount_ = 0;
  // An instruction without its entries fails here; nothing to note.
  if (size < inf.values) return;
  fitShadow(size);
  neededCount_ = inf.values;
  // Copied aside because the shadow is changed below, before the instruction runs, while `culprit`
  // needs the origins of its operands if it fails. With five entries, an infix instruction takes
  // shadow entries 3 and 4.
  for (std::size_t k = 0; k < neededCount_; ++k) needed_[k] = shadow_[size - neededCount_ + k];
  const Value* base = s.valstack.base();
  auto smallAddress = [&](Value v) -> std::optional<std::uint64_t> {
    if (v.isSmall() && v.smallValue() >= 0) return static_cast<std::uint64_t>(v.smallValue());
    return std::nullopt;
  };
  switch (op) {
    case Opcode::Push: shadow_.push_back(0); return;
    case Opcode::Dup: shadow_.push_back(shadow_.back()); return;
    case Opcode::Swap: std::swap(shadow_[size - 1], shadow_[size - 2]); return;
    case Opcode::Store: {
      const auto address = smallAddress(base[size - 2]);
      if (address) {
        recordWrite(s, *address, position);
        // The cell takes over the stored value's origin. A value without one must clear the old
        // entry, or a later Retrieve would be traced to a value that has been overwritten.
        if (shadow_[size - 1] != 0) {
          cellOrigins_[*address] = shadow_[size - 1];
        } else if (!cellOrigins_.empty()) {
          cellOrigins_.erase(*address);
        }
      }
      shadow_.pop_back();
      shadow_.pop_back();
      return;
    }
    case Opcode::ReadChar:
    case Opcode::ReadNum: {
      const auto address = smallAddress(base[size - 1]);
      if (address) {
        recordWrite(s, *address, position);
        if (!cellOrigins_.empty()) cellOrigins_.erase(*address);
      }
      if (op == Opcode::ReadNum) {
        open_ = true;
        op_ = op;
        position_ = position;
        address_ = address;
        addressSeen_.set(base[size - 1]);
        inputBefore_ = input.consumed();
      }
      shadow_.pop_back();
      return;
    }
    default: break;
  }
  if (isInfix(op) || op == Opcode::Retrieve) {
    open_ = true;
    op_ = op;
    position_ = position;
    if (op == Opcode::Retrieve) {
      address_ = smallAddress(base[size - 1]);
      addressSeen_.set(base[size - 1]);
      // The address's own origin goes in as the left operand, so a Retrieve whose address was
      // unknown can be followed further down.
      leftOrigin_ = shadow_[size - 1];
      rightOrigin_ = 0;
      rightIsZero_ = false;
    } else {
      const Value l = base[size - 2], r = base[size - 1];
      // The operands are noted now because the instruction takes them off the stack before the
      // next look.
      left_.set(l);
      right_.set(r);
      rightIsZero_ = r.isSmall() && r.smallValue() == 0;
      leftOrigin_ = shadow_[size - 2];
      rightOrigin_ = shadow_[size - 1];
      address_.reset();
    }
  }
  // Every other instruction takes its entries and leaves new ones of no
  // origin in their place (at most two of each).
  for (std::size_t k = 0; k < inf.values; ++k) shadow_.pop_back();
  for (std::size_t k = 0; k < inf.leaves; ++k) shadow_.push_back(0);
}

// No visited set is kept, and Dup lets operands share origins, so the walk is bounded by 10000
// visits. For a division by zero, one seen with a right operand of 0 ends the search; the first
// whose right operand had no origin is only a fallback, returned if the walk finds nothing better.
const Origin* History::findCulprit(std::uint32_t at, Cause cause) const {
  // Depth first, the left operand first, as a computation is carried out.
  std::vector<std::uint32_t> todo{at};
  const Origin* guess = nullptr;
  std::size_t visited = 0;
  while (!todo.empty() && visited < 10000) {
    const std::uint32_t n = todo.back();
    todo.pop_back();
    if (n == 0 || n > origins_.size()) continue;
    ++visited;
    const Origin& o = origins_[n - 1];
    switch (cause) {
      case Cause::DivideByZero:
        if (o.op == Opcode::Divide || o.op == Opcode::Modulo) {
          if (o.rightIsZero) return &o;
          if (!guess && o.right == 0) guess = &o;
        }
        break;
      case Cause::IndexTooLarge:
      case Cause::NegativeIndex:
        if (o.op == Opcode::Retrieve) return &o;
        break;
      case Cause::NoParse:
      case Cause::NumberTooLarge:
        if (o.op == Opcode::ReadNum) return &o;
        break;
      default: return &o;
    }
    // The right one is pushed first so that the left one is popped first.
    todo.push_back(o.right);
    todo.push_back(o.left);
  }
  return guess;
}

const Origin* History::culprit(const VMState& s, const ProgramText& text, Cause cause) const {
  const std::uint32_t position = s.pcounter;
  if (position >= text.count()) return nullptr;
  // The entries the failing instruction needed, as it found them; the one
  // that failed first, else any that has an origin.
  const std::size_t size = s.valstack.size();
  const std::size_t needed = neededCount_;
  // The noted operands are used only if they fit the instruction at the program counter and the
  // stack still holds that many entries.
  if (needed == 0 || needed > size || needed != info(text.op(position)).values) return nullptr;
  const Value* base = s.valstack.base() + (size - needed);
  const Origin* found = nullptr;
  // With a pending left operand of origin 4 and a failed right one of origin 7, origin 7 is
  // searched first and 4 only if that finds nothing.
  for (std::size_t k = 0; k < needed && !found; ++k) {
    const Value v = resolvedOrSelf(base[k]);
    if (needed_[k] != 0 && !v.isSmall() && v.cell()->kind == CellKind::Failure) found = findCulprit(needed_[k], cause);
  }
  for (std::size_t k = 0; k < needed && !found; ++k)
    if (needed_[k] != 0) found = findCulprit(needed_[k], cause);
  return found;
}

const Write* History::lastWrite(std::uint64_t address) const {
  // The cast is sound because `writeAt` changes nothing when `create` is false.
  return const_cast<History*>(this)->writeAt(address, false);
}

}  // namespace quorin::debugger
