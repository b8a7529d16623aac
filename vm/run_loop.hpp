#pragma once
// The run loop, written once and instantiated for each kind of run: fetch
// the instruction at the program counter, dispatch on its opcode, perform
// it. The hot state (instruction pointer, stack pointer) lives in locals;
// everything rare (GMP, failures, decoding more of the program, label
// search, output) is out of line.
//
// runLoop<Hooks> takes a hooks type:
//   static constexpr bool kStepping;
//     false: the fast loop (vm/run.cpp): fused forms, straight dispatch
//     from case to case, nothing else.
//     true: every instruction of the language is one step: a fused form is
//     dispatched as its first instruction, and before each instruction the
//     loop writes back the stack top and the program counter and calls
//   void before(VMState&);
//     which may look at the machine but must change nothing, or throw to
//     stop the run (the stacks are left as they stood, fully owned).
// With kStepping false, the hook and every test of it compile away.
//
// Dispatch is by computed goto on GCC and Clang, by switch elsewhere (or
// when QUORIN_SWITCH_DISPATCH is defined). Include this header only from
// the source file that instantiates the loop.
#include <cstdint>
#include <string>

#include "base/messages.hpp"
#include "numbers/arith.hpp"
#include "vm/machine.hpp"

#if defined(__GNUC__) && !defined(QUORIN_SWITCH_DISPATCH)
#define QUORIN_COMPUTED_GOTO 1
#pragma GCC diagnostic ignored "-Wpedantic"
#else
#define QUORIN_COMPUTED_GOTO 0
#endif

namespace quorin {

// The run loop's out-of-line parts (vm/run.cpp).
namespace runloop {

// Raises "Can't do " and the instruction at `position`.
[[noreturn, gnu::noinline, gnu::cold]] void cantDo(const VMState& s, std::uint32_t position);
// Finds the target of the transfer at `position` and remembers, there, the
// position after the target Label.
[[gnu::noinline]] std::uint64_t resolveTarget(Program& program, std::uint32_t position);
// OutputChar and OutputNum of a known value: written and flushed.
[[gnu::noinline]] void outputChar(Value known);
[[gnu::noinline]] void outputNum(Value known);
// A Retrieve whose address is not a small number.
[[gnu::noinline]] Value retrieveSlow(Heap& heap, Value address);
// ReadChar and ReadNum into the cell at the address entry.
[[gnu::noinline]] void readCharInto(Heap& heap, Value addressEntry);
[[gnu::noinline]] void readNumInto(Heap& heap, Value addressEntry);

#if defined(QUORIN_TIER_ON)
// The compiling tier, in the fast loop only (a stepping loop sees every
// instruction). A transfer counts itself in its target's Label instruction
// (whose `arg` is otherwise unused): below kHotTransfers it is a count; at
// kHotTransfers the code after the Label is asked for; with kCompiledMark
// set, the rest is the compiled code's entry (user addresses never have the
// top bit). A refused region counts afresh, and the tier remembers that it
// refused.
constexpr std::uint64_t kCompiledMark = std::uint64_t{1} << 63;

struct TierExit {
  Value* sp;
  std::uint32_t pc;
  std::uint64_t steps;
};

// Runs compiled code from the stack top `sp` and comes back at the
// position where the run loop goes on, with the stacks and the heap handed
// back.
[[gnu::noinline]] TierExit runCompiled(VMState& s, tier::Entry entry, Value* sp, std::uint64_t steps);
// The compiled code that starts at `position`, compiled now if need be.
tier::Tier::Found compiledAt(VMState& s, const Instr* code, std::uint32_t position);
// A transfer to the position after a Label found its count at the mark:
// the compiled code there, compiled now if need be, or none.
[[gnu::noinline]] tier::Entry hotEntry(VMState& s, Instr* code, std::uint32_t after);
#endif

// The small number of a Push, as an address for the fused heap forms (which
// take small numbers only): a negative one wraps past every bound.
inline std::uint64_t constantAddress(const Instr* push) {
  return static_cast<std::uint64_t>(push->pushValue().smallValue());
}

}  // namespace runloop

template <class Hooks>
void runLoop(VMState& s, Hooks& hooks) {
  Program& program = s.program;
  ValueStack& stack = s.valstack;
  Instr* code = program.mutableCode();
  const Instr* ip = code + s.pcounter;
  Value* sp = stack.top();
  Value* end = stack.end();

#define POSITION() static_cast<std::uint32_t>(ip - code)
// The value-stack entries that the instruction table says `name` needs.
#define NEEDS(name)                                                                       \
  if (sp - stack.base() < static_cast<std::ptrdiff_t>(info(Opcode::name).values)) [[unlikely]] \
  runloop::cantDo(s, POSITION())
#define ROOM()                  \
  if (sp == end) [[unlikely]] { \
    stack.setTop(sp);           \
    stack.grow();               \
    sp = stack.top();           \
    end = stack.end();          \
  }
// A transfer to the label of the instruction at `from`, resolved once.
// The run continues after the target `Label`, which would do nothing.
#define TRANSFER(from)                                                             \
  {                                                                                \
    std::uint64_t after = (from)->arg;                                             \
    if (after == kUnresolved) [[unlikely]] {                                       \
      after = runloop::resolveTarget(program, static_cast<std::uint32_t>((from) - code));   \
      code = program.mutableCode();                                                       \
    }                                                                              \
    ip = code + after;                                                             \
    HOT(after);                                                                    \
  }
// The compiling tier (the fast loop only): a transfer to a Label counts
// there, and once the count is reached, the run goes on in compiled code,
// which comes back at the position where the run loop takes over again.
#if defined(QUORIN_TIER_ON)
#define RUN_COMPILED(entry)                                                  \
  {                                                                          \
    const runloop::TierExit back = runloop::runCompiled(s, (entry), sp, STEPS_LEFT); \
    sp = back.sp;                                                            \
    ip = code + back.pc;                                                     \
    SET_STEPS_LEFT(back.steps);                                              \
  }
#define HOT(after)                                                                     \
  if constexpr (!Hooks::kStepping) {                                                   \
    std::uint64_t& count = code[(after) - 1].arg;                                      \
    if (count < tier::kHotTransfers) [[likely]] {                                      \
      ++count;                                                                         \
    } else if (const tier::Entry entry =                                               \
                   runloop::hotEntry(s, code, static_cast<std::uint32_t>(after))) {    \
      RUN_COMPILED(entry);                                                             \
    }                                                                                  \
  }
#else
#define HOT(after) ((void)0)
#endif

#if QUORIN_COMPUTED_GOTO
  static const void* const kDispatch[] = {
#define QUORIN_OPCODE(name, text, tokens, arg, values, calls, leaves, meaning) &&L_##name,
#include "isa/instructions.def"
#undef QUORIN_OPCODE
      &&L_Fetch,
#define QUORIN_FUSED(name, ...) &&L_##name,
#include "isa/fused.def"
#undef QUORIN_FUSED
  };
#define vmdispatch(o) goto* kDispatch[static_cast<int>(o)];
#define vmcase(name) L_##name:
// The end of a case: straight on to the next instruction's case, or, when
// stepping, back to the top of the loop, where the hook sees it first.
#define vmnext vmdispatch(ip->op)
#define vmbreak                              \
  if constexpr (Hooks::kStepping) continue;  \
  else                                       \
    vmnext
// A fused form that cannot take its fast path performs its first
// instruction alone, in that instruction's own case.
#define vmfallback(first) goto L_##first
#else
#define vmdispatch(o) \
  Opcode op = (o);    \
  redispatch:         \
  switch (op)
#define vmcase(name) case Opcode::name:
#define vmbreak break
#define vmfallback(first)   \
  {                         \
    op = Opcode::first;     \
    goto redispatch;        \
  }
#endif

// Fuzzing builds only: a bound on the number of dispatches, so that every
// run ends. Without QUORIN_FUZZ_STEP_LIMIT this costs nothing. Compiled
// code keeps to the same budget, handed to it and back.
#if defined(QUORIN_FUZZ_STEP_LIMIT)
  std::uint64_t stepsLeft = QUORIN_FUZZ_STEP_LIMIT;
#define QUORIN_STEP() \
  if (--stepsLeft == 0) [[unlikely]] throw FatalError::errorCall(msg::kStepLimit)
#define STEPS_LEFT stepsLeft
#define SET_STEPS_LEFT(n) (stepsLeft = (n))
#else
#define QUORIN_STEP() ((void)0)
#define STEPS_LEFT (~std::uint64_t{0})
#define SET_STEPS_LEFT(n) ((void)(n))
#endif

// Test builds with QUORIN_TIER_FORCE: the fast loop enters compiled code at
// every position it can, except where compiled code has just come back
// (the run loop performs that instruction first).
#if defined(QUORIN_TIER_FORCE)
  const Instr* tierBack = nullptr;
#define QUORIN_FORCE()                                                                     \
  if constexpr (!Hooks::kStepping) {                                                       \
    if (ip != tierBack && s.tierMode == tier::Mode::Force) {                               \
      if (const tier::Entry entry = runloop::compiledAt(s, code, POSITION()).entry) {      \
        RUN_COMPILED(entry);                                                               \
        tierBack = ip;                                                                     \
      }                                                                                    \
    }                                                                                      \
  }
#else
#define QUORIN_FORCE() ((void)0)
#endif

#if QUORIN_COMPUTED_GOTO && (defined(QUORIN_FUZZ_STEP_LIMIT) || defined(QUORIN_TIER_FORCE))
#undef vmnext
#define vmnext QUORIN_STEP(); QUORIN_FORCE(); vmdispatch(ip->op)
#endif

  // A failure leaves the stack as it stood at the failing step: every entry
  // below sp is still owned, so unwinding releases each exactly once.
  try {
    for (;;) {
      QUORIN_STEP();
      QUORIN_FORCE();
      // Stepping: the hook sees every instruction of the language before it
      // is performed, with the stack written back and the program counter
      // at it. A Fetch is no instruction: the position is decoded first.
      if constexpr (Hooks::kStepping) {
        if (ip->op != Opcode::Fetch) {
          stack.setTop(sp);
          s.pcounter = POSITION();
          hooks.before(s);
        }
      }
      // A fused form is, when stepping, its first instruction alone: the
      // positions after it keep their own instructions.
      vmdispatch(Hooks::kStepping ? languageOp(ip->op) : ip->op) {
        // Push n: [..] -> [.. n]
        vmcase(Push) {
          ROOM();
          const Value v = ip->pushValue();
          retain(v);
          *sp++ = v;
          ++ip;
        }
        vmbreak;
        // Dup: [.. a] -> [.. a a], one shared value
        vmcase(Dup) {
          NEEDS(Dup);
          ROOM();
          const Value v = sp[-1];
          retain(v);
          *sp++ = v;
          ++ip;
        }
        vmbreak;
        // Swap: [.. a b] -> [.. b a]
        vmcase(Swap) {
          NEEDS(Swap);
          const Value t = sp[-1];
          sp[-1] = sp[-2];
          sp[-2] = t;
          ++ip;
        }
        vmbreak;
        // Discard: [.. a] -> [..], not computed
        vmcase(Discard) {
          NEEDS(Discard);
          release(*--sp);
          ++ip;
        }
        vmbreak;
        // Infix: [.. l r] -> [.. l op r], a failure remembered, not raised.
        // Two small operands also show that the stack is deep enough.
#define QUORIN_INFIX(Name)                                            \
        vmcase(Name) {                                                \
          Value out;                                                  \
          if (!small##Name(sp[-2], sp[-1], out)) [[unlikely]] {       \
            NEEDS(Name);                                                  \
            out = infixSlow(ArithOp::Name, sp[-2], sp[-1]);            \
          }                                                           \
          sp[-2] = out;                                               \
          --sp;                                                       \
          ++ip;                                                       \
        }                                                             \
        vmbreak;
        QUORIN_INFIX(Plus)
        QUORIN_INFIX(Minus)
        QUORIN_INFIX(Times)
        QUORIN_INFIX(Divide)
        QUORIN_INFIX(Modulo)
#undef QUORIN_INFIX
        // Store: [.. address value] -> [..], the address needed now
        vmcase(Store) {
          // A small address also shows that the stack is deep enough.
          if (s.memory.tryStoreWord(sp[-2], sp[-1])) [[likely]] {
            sp -= 2;
            ++ip;
            vmbreak;
          }
          if (!s.memory.tryStore(sp[-2], sp[-1])) {
            NEEDS(Store);
            s.memory.storeSlow(force(sp[-2]), sp[-1]);
          }
          release(sp[-1]);
          release(sp[-2]);
          sp -= 2;
          ++ip;
        }
        vmbreak;
        // Retrieve: [.. address] -> [.. memory[address]], looked up now;
        // a failure remembered until the value is needed
        vmcase(Retrieve) {
          const Value address = sp[-1];
          if (address.isSmall()) [[likely]] {
            sp[-1] = s.memory.retrieve(address);
          } else {
            NEEDS(Retrieve);
            sp[-1] = runloop::retrieveSlow(s.memory, address);
            release(address);
          }
          ++ip;
        }
        vmbreak;
        // Label: [..] -> [..]
        vmcase(Label) { ++ip; }
        vmbreak;
        // Call: [..] -> [..], the return position on the call stack
        vmcase(Call) {
          // The label is searched before the return position is pushed, so
          // that an undefined one is reported even at the depth limit.
          const std::uint32_t position = POSITION();
          std::uint64_t after = ip->arg;
          if (after == kUnresolved) [[unlikely]] {
            after = runloop::resolveTarget(program, position);
            code = program.mutableCode();
          }
          s.callstack.push(position + 1);
          ip = code + after;
          HOT(after);
        }
        vmbreak;
        // Jump: [..] -> [..]
        vmcase(Jump) { TRANSFER(ip); }
        vmbreak;
        // If Zero: [.. a] -> [..], a needed now
        vmcase(IfZero) {
          const Value v = sp[-1];
          if (!v.isSmall()) [[unlikely]] {
            NEEDS(IfZero);
            const bool taken = force(v).bits == 0;  // a Big is never zero
            release(v);
            --sp;
            if (taken) TRANSFER(ip) else ++ip;
            vmbreak;
          }
          --sp;
          if (v.bits == 0) TRANSFER(ip) else ++ip;
        }
        vmbreak;
        // If Negative: [.. a] -> [..], a needed now
        vmcase(IfNegative) {
          const Value v = sp[-1];
          if (!v.isSmall()) [[unlikely]] {
            NEEDS(IfNegative);
            const bool taken = knownSign(force(v)) < 0;
            release(v);
            --sp;
            if (taken) TRANSFER(ip) else ++ip;
            vmbreak;
          }
          --sp;
          if (v.tagged() < 0) TRANSFER(ip) else ++ip;
        }
        vmbreak;
        // Return: back to the position after the most recent Call
        vmcase(Return) {
          if (s.callstack.size() < info(Opcode::Return).calls) [[unlikely]] runloop::cantDo(s, POSITION());
          ip = code + s.callstack.pop();
        }
        vmbreak;
        // OutputChar: [.. a] -> [..], a needed, written, flushed
        vmcase(OutputChar) {
          NEEDS(OutputChar);
          runloop::outputChar(force(sp[-1]));
          release(*--sp);
          ++ip;
        }
        vmbreak;
        // OutputNum: [.. a] -> [..], a needed, written, flushed
        vmcase(OutputNum) {
          NEEDS(OutputNum);
          runloop::outputNum(force(sp[-1]));
          release(*--sp);
          ++ip;
        }
        vmbreak;
        // ReadChar: [.. address] -> [..], memory[address] = the next byte
        vmcase(ReadChar) {
          NEEDS(ReadChar);
          runloop::readCharInto(s.memory, sp[-1]);
          release(*--sp);
          ++ip;
        }
        vmbreak;
        // ReadNum: [.. address] -> [..], memory[address] = the line's number
        vmcase(ReadNum) {
          NEEDS(ReadNum);
          runloop::readNumInto(s.memory, sp[-1]);
          release(*--sp);
          ++ip;
        }
        vmbreak;
        // End: the run is over, whatever the stacks hold
        vmcase(End) {
          stack.setTop(sp);
          s.pcounter = POSITION();
          return;
        }
        vmbreak;
        // Fused forms (isa/fused.def). The rules that every handler keeps:
        //  1. All or nothing. A handler checks everything its fast path needs
        //     (room, small operands, cells in the flat array, a result that
        //     fits) before it writes anything; otherwise it falls back to the
        //     case of its first instruction with vmfallback, and the run goes
        //     on one instruction at a time. So every failure, and its
        //     "Can't do " text, is that of the instruction that really fails.
        //  2. Pushed constants are small (the decoder fuses no other Push),
        //     and every value the fast path takes from the stack or the heap
        //     is tested small first, so nothing needs reference counting.
        //  3. Depth. Two guard entries below the stack are boxed, so a test
        //     that sp[-1] and sp[-2] are small also shows that the stack
        //     holds them; a handler reads at most two entries below sp, and
        //     only entries that it tests small.
        //  4. Room. A handler that pushes n entries first tests end - sp >= n;
        //     the stack grows, and meets its limit, only in Push and Dup.
        //  5. Transfers go through TRANSFER from the position of the
        //     transferring instruction, which resolves its target once.
        //  6. ip advances by the form's whole span, or is set by a transfer.
        //
        // Push k; Infix op: [.. l] -> [.. l op k]
#define QUORIN_PUSH_INFIX(Name)                                                    \
        vmcase(Push##Name) {                                                       \
          Value out;                                                               \
          if (sp == end || !small##Name(sp[-1], ip->pushValue(), out)) [[unlikely]] \
            vmfallback(Push);                                                      \
          sp[-1] = out;                                                            \
          ip += 2;                                                                 \
        }                                                                          \
        vmbreak;
        QUORIN_PUSH_INFIX(Plus)
        QUORIN_PUSH_INFIX(Minus)
        QUORIN_PUSH_INFIX(Times)
        QUORIN_PUSH_INFIX(Divide)
        QUORIN_PUSH_INFIX(Modulo)
#undef QUORIN_PUSH_INFIX
#define QUORIN_INFIX_STORE(Name)                                                   \
        /* Infix op; Store: [.. a l r] -> [..], memory[a] = l op r */             \
        vmcase(Name##Store) {                                                      \
          Value out;                                                               \
          if (!small##Name(sp[-2], sp[-1], out) || !s.memory.tryStoreWord(sp[-3], out)) \
            vmfallback(Name);                                                      \
          sp -= 3;                                                                 \
          ip += 2;                                                                 \
        }                                                                          \
        vmbreak;                                                                   \
        /* Push k; Infix op; Store: [.. a l] -> [..], memory[a] = l op k */       \
        vmcase(Push##Name##Store) {                                                \
          Value out;                                                               \
          if (sp == end || !small##Name(sp[-1], ip->pushValue(), out) ||           \
              !s.memory.tryStoreWord(sp[-2], out))                                 \
            vmfallback(Push);                                                      \
          sp -= 2;                                                                 \
          ip += 3;                                                                 \
        }                                                                          \
        vmbreak;
        QUORIN_INFIX_STORE(Plus)
        QUORIN_INFIX_STORE(Minus)
#undef QUORIN_INFIX_STORE
        // Push a; Retrieve: [..] -> [.. memory[a]]
        vmcase(PushRetrieve) {
          if (sp == end) [[unlikely]] vmfallback(Push);
          *sp++ = s.memory.retrieveAt(runloop::constantAddress(ip), ip->pushValue());
          ip += 2;
        }
        vmbreak;
#define QUORIN_RETRIEVE_INFIX(Name)                                                \
        /* Push a; Retrieve; Infix op: [.. l] -> [.. l op memory[a]] */           \
        vmcase(PushRetrieve##Name) {                                               \
          Value cell, out;                                                         \
          if (sp == end || !s.memory.wordAt(runloop::constantAddress(ip), cell) ||          \
              !small##Name(sp[-1], cell, out)) [[unlikely]]                        \
            vmfallback(Push);                                                      \
          sp[-1] = out;                                                            \
          ip += 3;                                                                 \
        }                                                                          \
        vmbreak;                                                                   \
        /* Push a; Retrieve; Infix op; Store: [.. b l] -> [..],                   \
           memory[b] = l op memory[a] */                                           \
        vmcase(PushRetrieve##Name##Store) {                                        \
          Value cell, out;                                                         \
          if (sp == end || !s.memory.wordAt(runloop::constantAddress(ip), cell) ||          \
              !small##Name(sp[-1], cell, out) || !s.memory.tryStoreWord(sp[-2], out)) \
            vmfallback(Push);                                                      \
          sp -= 2;                                                                 \
          ip += 4;                                                                 \
        }                                                                          \
        vmbreak;
        QUORIN_RETRIEVE_INFIX(Plus)
        QUORIN_RETRIEVE_INFIX(Minus)
#undef QUORIN_RETRIEVE_INFIX
        // Push k; Push a; Retrieve: [..] -> [.. k memory[a]]
        vmcase(PushPushRetrieve) {
          if (end - sp < 2) [[unlikely]] vmfallback(Push);
          *sp++ = ip->pushValue();
          *sp++ = s.memory.retrieveAt(runloop::constantAddress(ip + 1), ip[1].pushValue());
          ip += 3;
        }
        vmbreak;
        // Push k; Push a; Retrieve; Infix Minus: [..] -> [.. k - memory[a]]
        vmcase(PushPushRetrieveMinus) {
          Value cell, out;
          if (end - sp < 2 || !s.memory.wordAt(runloop::constantAddress(ip + 1), cell) ||
              !smallMinus(ip->pushValue(), cell, out)) [[unlikely]]
            vmfallback(Push);
          *sp++ = out;
          ip += 4;
        }
        vmbreak;
        // Push a; Retrieve; Push k; Store: [..] -> [..], memory[memory[a]] = k
        vmcase(PushRetrievePushStore) {
          Value address;
          if (end - sp < 2 || !s.memory.wordAt(runloop::constantAddress(ip), address) ||
              !s.memory.tryStoreWord(address, ip[2].pushValue())) [[unlikely]]
            vmfallback(Push);
          ip += 4;
        }
        vmbreak;
        // Push k; Store: [.. a] -> [..], memory[a] = k
        vmcase(PushStore) {
          if (sp == end || !s.memory.tryStoreWord(sp[-1], ip->pushValue())) [[unlikely]] vmfallback(Push);
          --sp;
          ip += 2;
        }
        vmbreak;
        // Compare-and-branch forms, for each If test: the value tested is
        // small, so the test is a single comparison.
#define QUORIN_HOLDS_Zero(v) ((v).bits == 0)
#define QUORIN_HOLDS_Negative(v) ((v).tagged() < 0)
#define QUORIN_FUSED_IF(Test)                                                      \
        /* Push k; Infix Minus; If: [.. l] -> [..], l - k needed now */           \
        vmcase(PushMinusIf##Test) {                                                \
          Value out;                                                               \
          if (sp == end || !smallMinus(sp[-1], ip->pushValue(), out)) [[unlikely]] \
            vmfallback(Push);                                                      \
          --sp;                                                                    \
          if (QUORIN_HOLDS_##Test(out)) TRANSFER(ip + 2) else ip += 3;             \
        }                                                                          \
        vmbreak;                                                                   \
        /* Push a; Retrieve; Infix Minus; If: [.. l] -> [..], l - memory[a] */    \
        vmcase(PushRetrieveMinusIf##Test) {                                        \
          Value cell, out;                                                         \
          if (sp == end || !s.memory.wordAt(runloop::constantAddress(ip), cell) ||          \
              !smallMinus(sp[-1], cell, out)) [[unlikely]]                         \
            vmfallback(Push);                                                      \
          --sp;                                                                    \
          if (QUORIN_HOLDS_##Test(out)) TRANSFER(ip + 3) else ip += 4;             \
        }                                                                          \
        vmbreak;                                                                   \
        /* Push k; Push a; Retrieve; Infix Minus; If: [..] -> [..],               \
           k - memory[a] */                                                        \
        vmcase(PushPushRetrieveMinusIf##Test) {                                    \
          Value cell, out;                                                         \
          if (end - sp < 2 || !s.memory.wordAt(runloop::constantAddress(ip + 1), cell) ||   \
              !smallMinus(ip->pushValue(), cell, out)) [[unlikely]]                \
            vmfallback(Push);                                                      \
          if (QUORIN_HOLDS_##Test(out)) TRANSFER(ip + 4) else ip += 5;             \
        }                                                                          \
        vmbreak;                                                                   \
        /* Infix Minus; If: [.. l r] -> [..], l - r needed now */                 \
        vmcase(MinusIf##Test) {                                                    \
          Value out;                                                               \
          if (!smallMinus(sp[-2], sp[-1], out)) [[unlikely]] vmfallback(Minus);    \
          sp -= 2;                                                                 \
          if (QUORIN_HOLDS_##Test(out)) TRANSFER(ip + 1) else ip += 2;             \
        }                                                                          \
        vmbreak;                                                                   \
        /* Dup; If: [.. a] -> [.. a], a needed now */                             \
        vmcase(DupIf##Test) {                                                      \
          const Value v = sp[-1];                                                  \
          if (sp == end || !v.isSmall()) [[unlikely]] vmfallback(Dup);             \
          if (QUORIN_HOLDS_##Test(v)) TRANSFER(ip + 1) else ip += 2;               \
        }                                                                          \
        vmbreak;
        QUORIN_FUSED_IF(Zero)
        QUORIN_FUSED_IF(Negative)
#undef QUORIN_FUSED_IF
#undef QUORIN_HOLDS_Zero
#undef QUORIN_HOLDS_Negative
        // Fetch: the run reached the end of what is decoded; decode further.
        vmcase(Fetch) {
          const std::uint32_t position = POSITION();
          program.decodeAt(position);
          code = program.mutableCode();
          ip = code + position;
        }
        vmbreak;
      }
    }
  } catch (...) {
    stack.setTop(sp);
    // Stepping: the position of the failing instruction (or of the Fetch
    // that could not decode) stays in the program counter for the report.
    if constexpr (Hooks::kStepping) s.pcounter = POSITION();
    throw;
  }
#undef POSITION
#undef NEEDS
#undef ROOM
#undef TRANSFER
#undef QUORIN_STEP
#undef QUORIN_FORCE
#undef STEPS_LEFT
#undef SET_STEPS_LEFT
#undef HOT
#undef RUN_COMPILED
#undef vmdispatch
#undef vmcase
#undef vmbreak
#undef vmnext
#undef vmfallback
}

}  // namespace quorin
