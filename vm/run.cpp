// The fast run loop: the loop of vm/run_loop.hpp with no hooks, and the
// out-of-line parts that every instantiation of it calls.
#include <cstring>
#include <string>

#include "console/input.hpp"
#include "console/output.hpp"
#include "vm/number_of_line.hpp"
#include "vm/run_loop.hpp"

namespace quorin {

namespace {

// The character code of OutputChar: the low 32 bits of the value, which
// must be at most 0x10FFFF.
[[gnu::noinline]] std::uint32_t charCode(Value known) {
  std::uint32_t c;
  if (known.isSmall()) {
    c = static_cast<std::uint32_t>(static_cast<std::uint64_t>(known.smallValue()));
  } else {
    mpz_srcptr z = static_cast<BigCell*>(known.cell())->z;
    const auto low = static_cast<std::uint32_t>(mpz_getlimbn(z, 0));
    c = mpz_sgn(z) < 0 ? 0u - low : low;
  }
  if (c > 0x10FFFFu) throw FatalError::errorCall(msg::kBadChr).because(Cause::BadChr);
  return c;
}

}  // namespace

namespace runloop {

[[noreturn, gnu::noinline, gnu::cold]] void cantDo(const VMState& s, std::uint32_t position) {
  // Building the message shows the instruction, which needs its label or
  // number: a failure there is reported instead.
  const Instr instr = s.program.code()[position];
  std::string reason(msg::kCantDo);
  reason += show(instr, s.program.labels());
  throw FatalError::userError(std::move(reason)).because(Cause::CantDo);
}

// Finds the target of the transfer at `position` and remembers, there, the
// position after the target Label.
[[gnu::noinline]] std::uint64_t resolveTarget(Program& program, std::uint32_t position) {
  const std::uint64_t after = std::uint64_t{program.findLabel(program.code()[position].label)} + 1;
  program.mutableCode()[position].arg = after;
  return after;
}

[[gnu::noinline]] void outputChar(Value known) {
  writeCharOut(charCode(known));
  flushOut();
}

[[gnu::noinline]] void outputNum(Value known) {
  writeNumOut(decimalText(known));
  flushOut();
}

// A Retrieve whose address is not a small number: a large one is looked up
// now, a failed one makes the result that failure, and a pending one makes
// a pending retrieval that holds the heap as it stands, so that the
// address is computed only if the value is needed.
[[gnu::noinline]] Value retrieveSlow(Heap& heap, Value address) {
  if (isPending(address)) {
    retain(address);
    return makePendingRetrieve(address, heap.hold());
  }
  const Value settled = settle(address);
  if (!isKnown(settled)) {
    retain(settled);
    return settled;
  }
  return heap.retrieve(settled);
}

// ReadChar: the byte is read first, then the address is needed.
[[gnu::noinline]] void readCharInto(Heap& heap, Value addressEntry) {
  const Value code = Value::small(readCharIn());
  heap.store(force(addressEntry), code);
}

// ReadNum: the line is read first, then the address is needed; the line's
// number is converted now when that is cheap and otherwise left pending,
// and any failure remembered until it is needed.
[[gnu::noinline]] void readNumInto(Heap& heap, Value addressEntry) {
  struct Owned {
    Value v;
    ~Owned() { release(v); }
  } number{numberOfLine(readNumLineIn())};
  heap.store(force(addressEntry), number.v);
}

#if defined(QUORIN_TIER_ON)
TierExit runCompiled(VMState& s, tier::Entry entry, Value* sp, std::uint64_t steps) {
  const Heap::Flat flat = s.memory.flat();
  tier::Context c{};
  c.sp = sp;
  c.stackBase = s.valstack.base();
  c.stackEnd = s.valstack.end();
  c.cells = flat.cells;
  c.storeLimit = flat.storeLimit;
  c.readable = flat.readable;
  c.length = flat.length;
  c.callTop = s.callstack.top();
  c.callBase = s.callstack.base();
  c.callEnd = s.callstack.end();
  c.steps = steps;
  const InputWindow input = standardInputWindow();
  c.inputNext = input.next;
  c.inputEnd = input.end;
  c.putChar = putCharNow;
  c.boxedCells = s.memory.boxedDenseCells();
  entry(&c);
  if (c.inputNext != input.next) consumeStandardInput(c.inputNext);
  s.memory.setFlatLengths(c.readable, c.length);
  s.callstack.setTop(c.callTop);
  return TierExit{c.sp, c.pc, c.steps};
}

tier::Tier::Found compiledAt(VMState& s, const Instr* code, std::uint32_t position) {
  if (s.tierMode == tier::Mode::Off) return tier::Tier::Found{nullptr, true};
  if (!s.tier) {
#if defined(QUORIN_FUZZ_STEP_LIMIT)
    constexpr bool kCountSteps = true;
#else
    constexpr bool kCountSteps = false;
#endif
    const std::uint32_t positions =
        s.tierMode == tier::Mode::Force ? tier::kMaxForcedRegionPositions : tier::kMaxRegionPositions;
    s.tier = std::make_unique<tier::Tier>(kCountSteps, positions);
  }
  return s.tier->entryAt(code, s.program.decodedCount(), position);
}

// Code that may yet be compiled again (more of the program decoded) is
// asked for at each transfer; code that stays is remembered in the mark.
tier::Entry hotEntry(VMState& s, Instr* code, std::uint32_t after) {
  std::uint64_t& mark = code[after - 1].arg;
  if ((mark & kCompiledMark) != 0) return reinterpret_cast<tier::Entry>(mark & ~kCompiledMark);
  const tier::Tier::Found found = compiledAt(s, code, after);
  if (found.entry == nullptr) {
    mark = found.final ? 0 : tier::kHotTransfers;
  } else {
    mark = found.final ? reinterpret_cast<std::uint64_t>(found.entry) | kCompiledMark : tier::kHotTransfers;
  }
  return found.entry;
}
#endif

}  // namespace runloop

namespace {

// The fast loop's hooks: none.
struct NoHooks {
  static constexpr bool kStepping = false;
  void before(VMState&) {}
};

}  // namespace

void vm(VMState& s) {
#if defined(QUORIN_TIER_STATS)
  // Benchmark builds: a tier from the start, so that its report (made when
  // the state is dropped) comes even when nothing was compiled.
  (void)runloop::compiledAt(s, s.program.code(), s.program.decodedCount());
#endif
  NoHooks hooks;
  runLoop(s, hooks);
}

}  // namespace quorin
