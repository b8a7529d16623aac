// The compiling tier as a library: regions compiled from programs written
// as assembly text with labels (through `listing`, which decodes them and
// resolves their transfers as the run loop would; a test of what is not
// decoded yet decodes only part, one of what is not resolved yet marks the
// transfer so) and run on a context of plain arrays. Every result is
// checked against the interpreter's own word-sized arithmetic
// (numbers/arith.hpp), and
// every exit against the state the run loop must find there: the position
// of the instruction that compiled code would not perform, with its
// operands still on the stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "front/tokeniser.hpp"
#include "isa/instruction.hpp"
#include "numbers/arith.hpp"
#include "numbers/value.hpp"
#include "tier/code_memory.hpp"
#include "tier/compiler.hpp"
#include "tier/divide.hpp"
#include "tier/tier.hpp"
#include "tools/asm/assembler.hpp"
#include "vm/program.hpp"

namespace quorin::tier {
namespace {

// A program as assembly text, one instruction a line (`#` starts a
// comment): its decoded instructions, with every transfer resolved as the
// run loop leaves it, and its places by name: `Label name` names the
// position after it (where a transfer to it goes on), and a line `@name`
// the position of the instruction on the next line. `decoded` cuts the
// decoding after that many positions, as a run that has not reached the
// rest leaves it.
struct Listing {
  std::shared_ptr<Program> program;  // owns the Push values
  std::vector<Instr> code;
  std::map<std::string, std::uint32_t> places;
  std::uint32_t operator[](const std::string& name) const {
    const auto it = places.find(name);
    EXPECT_NE(it, places.end()) << name;
    return it != places.end() ? it->second : UINT32_MAX;
  }
};

Listing listing(const std::string& text, std::uint32_t decoded = UINT32_MAX) {
  Listing l;
  std::istringstream lines(text);
  std::string line, assembly;
  std::uint32_t position = 0;
  while (std::getline(lines, line)) {
    line = line.substr(0, line.find('#'));
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
    if (line[0] == '@') {
      l.places[line.substr(1)] = position;
      continue;
    }
    if (line.rfind("Label ", 0) == 0) l.places[line.substr(6)] = position + 1;
    assembly.append(line).append(1, '\n');
    ++position;
  }
  const asmtext::Assembly assembled = asmtext::assemble(assembly);
  EXPECT_TRUE(assembled.ok()) << assembly;
  l.program = std::make_shared<Program>(std::make_unique<Tokeniser>(assembled.program));
  const std::uint32_t count = std::min(position, decoded);
  try {
    for (std::uint32_t p = 0; p < count; ++p) l.program->decodeAt(p);
  } catch (const FatalError& e) {
    ADD_FAILURE() << renderFatal(e);
  }
  l.code.assign(l.program->code(), l.program->code() + l.program->decodedCount());
  EXPECT_EQ(l.code.size(), count);
  for (std::uint32_t p = 0; p < l.code.size(); ++p) {
    const Opcode o = l.code[p].op;
    if (o == Opcode::Call || o == Opcode::Jump || o == Opcode::IfZero || o == Opcode::IfNegative) {
      l.code[p].arg = std::uint64_t{l.program->findLabel(l.code[p].label)} + 1;
    }
  }
  return l;
}

// The run loop's OutputChar as compiled code calls it: each code is
// recorded, and once `gPutCharRoom` calls have been taken, the next is
// refused (as a refused write is).
std::vector<std::uint32_t> gPutChars;
std::size_t gPutCharRoom = SIZE_MAX;
bool recordPutChar(std::uint32_t code) {
  gPutChars.push_back(code);
  if (gPutCharRoom == 0) return false;
  --gPutCharRoom;
  return true;
}

// A machine of plain arrays and a tier to run regions on it.
struct Machine {
  std::vector<Value> stack = std::vector<Value>(64, Value::small(0));
  std::size_t depth = 0;
  std::size_t floor = 0;  // entries below the stack's base (there to be read where none may be)
  std::vector<Value> cells = std::vector<Value>(16, Value::small(0));
  std::uint64_t readable = 8, length = 8;
  std::uint64_t storeLimit = 16;  // 0 while a pending retrieval holds the heap
  std::vector<std::uint32_t> calls = std::vector<std::uint32_t>(4, 0);
  std::size_t callDepth = 0;
  CodeMemory memory{std::size_t{1} << 24};
  std::string input;
  std::size_t inputRead = 0;

  void push(Value v) { stack[depth++] = v; }

  // Compiles the region at `entry` of `code` and runs it once; returns the
  // position where the run loop would go on.
  std::uint32_t run(const std::vector<Instr>& code, std::uint32_t entry = 0) {
    const Compiled c = compileRegion(code.data(), static_cast<std::uint32_t>(code.size()), entry, false, memory);
    EXPECT_NE(c.entry, nullptr);
    if (c.entry == nullptr) return UINT32_MAX;
    Context ctx{};
    ctx.sp = stack.data() + depth;
    ctx.stackBase = stack.data() + floor;
    ctx.stackEnd = stack.data() + stack.size();
    ctx.cells = cells.data();
    ctx.storeLimit = storeLimit;
    ctx.readable = readable;
    ctx.length = length;
    ctx.callTop = calls.data() + callDepth;
    ctx.callBase = calls.data();
    ctx.callEnd = calls.data() + calls.size();
    ctx.steps = ~std::uint64_t{0};
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    ctx.inputNext = bytes + inputRead;
    ctx.inputEnd = bytes + input.size();
    ctx.putChar = recordPutChar;
    for (const Value v : cells) ctx.boxedCells += v.isSmall() ? 0 : 1;
    c.entry(&ctx);
    inputRead = static_cast<std::size_t>(ctx.inputNext - bytes);
    depth = static_cast<std::size_t>(ctx.sp - stack.data());
    readable = ctx.readable;
    length = ctx.length;
    callDepth = static_cast<std::size_t>(ctx.callTop - calls.data());
    return ctx.pc;
  }
};

bool smallOp(Opcode o, Value l, Value r, Value& out) {
  switch (o) {
    case Opcode::Plus: return smallPlus(l, r, out);
    case Opcode::Minus: return smallMinus(l, r, out);
    case Opcode::Times: return smallTimes(l, r, out);
    case Opcode::Divide: return smallDivide(l, r, out);
    case Opcode::Modulo: return smallModulo(l, r, out);
    default: return false;
  }
}

std::vector<std::int64_t> edgeValues() {
  std::vector<std::int64_t> v = {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 7, -7, 8, -8, 10, -10, 16, 1000, -1000,
                                 1000000007, -1000000007, (1LL << 31) - 1, -(1LL << 31), 1LL << 31, (1LL << 32) + 1,
                                 3037000499, -3037000499, 3037000500, (1LL << 40) + 3, Value::kSmallMax,
                                 Value::kSmallMin, Value::kSmallMax - 1, Value::kSmallMin + 1,
                                 Value::kSmallMax / 2, Value::kSmallMin / 2, Value::kSmallMax / 3};
  std::mt19937_64 random(12345);
  for (int i = 0; i < 40; ++i) {
    const auto bits = static_cast<std::int64_t>(random() >> (random() % 63 + 1));
    v.push_back(i % 2 ? bits : -bits);
  }
  return v;
}

// The shapes of an arithmetic instruction: both operands on the stack
// (registers), the right one a Push (a constant), the left one a Push, both
// Pushes (folded as the region is compiled).
enum class Shape { Registers, RightConstant, LeftConstant, Constants };

TEST(TierArithmetic, MatchesTheRunLoopOrExitsAtTheInstruction) {
  const std::vector<std::int64_t> values = edgeValues();
  const Opcode ops[] = {Opcode::Plus, Opcode::Minus, Opcode::Times, Opcode::Divide, Opcode::Modulo};
  int fast = 0;
  for (const Opcode o : ops) {
    for (const Shape shape : {Shape::Registers, Shape::RightConstant, Shape::LeftConstant, Shape::Constants}) {
      for (const std::int64_t l : values) {
        for (const std::int64_t r : values) {
          Machine m;
          std::string text;
          if (shape == Shape::Registers || shape == Shape::RightConstant) m.push(Value::small(l));
          if (shape == Shape::Registers) m.push(Value::small(r));
          if (shape == Shape::Constants) {
            text = "Push " + std::to_string(l) + "\nPush " + std::to_string(r) + "\n";
          } else if (shape == Shape::LeftConstant) {
            m.push(Value::small(r));
            // [r] -> Push l; Swap gives [l r]
            text = "Push " + std::to_string(l) + "\nSwap\n";
          } else if (shape == Shape::RightConstant) {
            text = "Push " + std::to_string(r) + "\n";
          }
          const Listing code = listing(text + "@at\n" + std::string(info(o).text) + "\n@end\nEnd\n");
          const std::uint32_t at = code["at"];
          const std::uint32_t pc = m.run(code.code);
          Value expected;
          const bool small = smallOp(o, Value::small(l), Value::small(r), expected);
          SCOPED_TRACE(std::string(info(o).text) + " " + std::to_string(l) + " " + std::to_string(r) +
                       " shape " + std::to_string(static_cast<int>(shape)));
          if (pc == code["end"]) {
            ASSERT_TRUE(small) << "compiled code computed what the run loop does not";
            ASSERT_EQ(m.depth, 1u);
            EXPECT_EQ(m.stack[0].bits, expected.bits);
            ++fast;
          } else if (shape == Shape::Constants) {
            // Folding refused: the run loop performs the instruction, with
            // both Pushes done.
            ASSERT_EQ(pc, at);
            ASSERT_EQ(m.depth, 2u);
            EXPECT_EQ(m.stack[0].bits, Value::small(l).bits);
            EXPECT_EQ(m.stack[1].bits, Value::small(r).bits);
            EXPECT_FALSE(small);
          } else {
            // An exit: at the instruction, both operands still there.
            ASSERT_EQ(pc, at);
            ASSERT_EQ(m.depth, 2u);
            EXPECT_EQ(m.stack[0].bits, Value::small(l).bits);
            EXPECT_EQ(m.stack[1].bits, Value::small(r).bits);
            // Exits only where the run loop leaves the fast path, or for a
            // variable divisor of -1.
            const bool minusOneDivisor = (o == Opcode::Divide || o == Opcode::Modulo) && r == -1 &&
                                         shape != Shape::RightConstant;
            EXPECT_TRUE(!small || minusOneDivisor);
          }
        }
      }
    }
  }
  EXPECT_GT(fast, 10000);
}

// The same operation on the same operands twice in a block is computed
// once: a remainder and a quotient by one divisor, a sum taken twice. The
// results, and the exit where the first one leaves the small range, are
// the run loop's.
TEST(TierArithmetic, AResultComputedAgainIsTheSame) {
  for (const std::int64_t x : edgeValues()) {
    for (const std::int64_t d : {std::int64_t{10}, std::int64_t{10000}, std::int64_t{3}, std::int64_t{-7}}) {
      SCOPED_TRACE(std::to_string(x) + " by " + std::to_string(d));
      Machine m;
      m.push(Value::small(x));
      const std::string divisor = "Push " + std::to_string(d) + "\n";
      const Listing code = listing("Dup\n" + divisor + "Infix Modulo\nSwap\n" + divisor + "Infix Divide\n@end\nEnd\n");
      EXPECT_EQ(m.run(code.code), code["end"]);
      Value r, q;
      ASSERT_TRUE(smallModulo(Value::small(x), Value::small(d), r));
      ASSERT_TRUE(smallDivide(Value::small(x), Value::small(d), q));
      ASSERT_EQ(m.depth, 2u);
      EXPECT_EQ(m.stack[0].bits, r.bits);
      EXPECT_EQ(m.stack[1].bits, q.bits);
    }
    SCOPED_TRACE(std::to_string(x) + " + 5, twice");
    Machine m;
    m.push(Value::small(x));
    const Listing code = listing(R"(
        Dup
        Push 5
      @first
        Infix Plus
        Swap
        Push 5
        Infix Plus
      @sum
        Infix Plus
      @end
        End
    )");
    const std::uint32_t pc = m.run(code.code);
    Value once, twice;
    if (!smallPlus(Value::small(x), Value::small(5), once)) {
      EXPECT_EQ(pc, code["first"]);
      ASSERT_EQ(m.depth, 3u);
      EXPECT_EQ(m.stack[2].bits, Value::small(5).bits);
    } else if (!smallPlus(once, once, twice)) {
      EXPECT_EQ(pc, code["sum"]);
      ASSERT_EQ(m.depth, 2u);
      EXPECT_EQ(m.stack[0].bits, once.bits);
      EXPECT_EQ(m.stack[1].bits, once.bits);
    } else {
      EXPECT_EQ(pc, code["end"]);
      ASSERT_EQ(m.depth, 1u);
      EXPECT_EQ(m.stack[0].bits, twice.bits);
    }
  }
}

TEST(TierArithmetic, ReciprocalsDivideEveryWordExactly) {
  std::mt19937_64 random(7);
  for (const std::uint64_t d : {3ull, 5ull, 6ull, 7ull, 10ull, 20ull, 641ull, 20000ull, 1000000007ull, (1ull << 40) + 1,
                                (1ull << 62) - 1, (1ull << 62) + 1, (1ull << 63) - 1}) {
    const Reciprocal rec = reciprocal(d);
    for (int i = 0; i < 20000; ++i) {
      std::uint64_t n = random() >> 1;  // below 2^63
      if (i < 4) n = (std::uint64_t{1} << 63) - 1 - static_cast<std::uint64_t>(i);
      if (i >= 4 && i < 8) n = static_cast<std::uint64_t>(i - 4);
      const Wide product = static_cast<Wide>(n) * rec.multiplier;
      const auto q = static_cast<std::uint64_t>(product >> 64) >> rec.shift;
      ASSERT_EQ(q, n / d) << n << " / " << d;
    }
  }
}

// The run loop on straight-line arithmetic from `stack`: where it leaves
// the fast path (the first instruction whose result is not small, or a
// division by zero) with the stack there, or reaches the End. A divisor
// of -1 on the stack is an exit at `minusOneExits` (compiled code leaves a
// variable divisor of -1 to the run loop). A fused form's first position
// is read as its first instruction, as the run loop's slow path reads it.
struct Reference {
  std::uint32_t pc;
  std::vector<Value> stack;
};
Reference referenceRun(const std::vector<Instr>& code, std::vector<Value> stack,
                       std::uint32_t minusOneExits = UINT32_MAX, std::vector<Value>* cells = nullptr) {
  for (std::uint32_t p = 0;; ++p) {
    const Instr& i = code[p];
    const Opcode o = languageOp(i.op);
    switch (o) {
      case Opcode::Push: stack.push_back(i.pushValue()); break;
      case Opcode::Label: break;
      case Opcode::Store: {
        const Value v = stack.back();
        stack.pop_back();
        (*cells)[static_cast<std::size_t>(stack.back().smallValue())] = v;
        stack.pop_back();
        break;
      }
      case Opcode::Retrieve:
        stack.back() = (*cells)[static_cast<std::size_t>(stack.back().smallValue())];
        break;
      case Opcode::IfZero: {
        const bool zero = stack.back().smallValue() == 0;
        stack.pop_back();
        if (zero) p = static_cast<std::uint32_t>(i.arg) - 1;
        break;
      }
      case Opcode::Swap: std::swap(stack[stack.size() - 1], stack[stack.size() - 2]); break;
      case Opcode::Dup: stack.push_back(stack.back()); break;
      case Opcode::End: return Reference{p, stack};
      default: {
        const Value l = stack[stack.size() - 2];
        const Value r = stack.back();
        Value out;
        if (p == minusOneExits && r.smallValue() == -1) return Reference{p, stack};
        if (!smallOp(o, l, r, out)) return Reference{p, stack};
        stack.pop_back();
        stack.back() = out;
      }
    }
  }
}

// A sum or difference, or a quotient or remainder by a power of two, may
// take the register of an operand that nothing else reads; an overflow
// then undoes the sum before the exit. Every other copy of the operand
// keeps its value: an entry a Dup made, a cell's value, a base that an
// address was derived from, the same register as both operands. Each
// program runs from [x y] (or [i], an address) with cells 1 and 2 holding
// x and y; results, exits and cells are the run loop's.
TEST(TierArithmetic, AResultInItsOperandsRegisterLeavesEveryOtherCopyItsValue) {
  struct Program {
    const char* what;
    const char* code;  // one instruction a line, the End added
    bool address;      // from [i] rather than [x y]
  };
  const Program programs[] = {
      {"two entries summed", "Infix Plus", false},
      {"two entries subtracted", "Infix Minus", false},
      {"a sum with a constant, and another", "Push 3\nInfix Plus\nInfix Plus\nPush -5\nInfix Plus", false},
      {"a difference of a constant on the right and of one on the left",
       "Push 9\nInfix Minus\nPush -4\nSwap\nInfix Minus", false},
      {"an entry that a Dup copied, plus a constant", "Swap\nDup\nPush 3\nInfix Plus", false},
      {"an entry that a Dup copied, less a constant", "Swap\nDup\nPush 5\nInfix Minus\nSwap", false},
      {"an entry that a Dup copied, less another", "Swap\nDup\nPush 1\nRetrieve\nInfix Minus", false},
      {"the same register on both sides", "Dup\nInfix Plus\nSwap\nDup\nInfix Minus", false},
      {"cells' values summed, then one read again",
       "Push 1\nRetrieve\nPush 2\nRetrieve\nInfix Plus\nPush 1\nRetrieve", false},
      {"a sum stored into a cell its operand was read from",
       "Push 1\nRetrieve\nPush 1\nInfix Plus\nPush 1\nSwap\nStore\nPush 1\nRetrieve\nInfix Plus", false},
      {"a cell added to and stored back, then read again",
       "Push 1\nPush 1\nRetrieve\nPush 5\nInfix Plus\nStore\nPush 1\nRetrieve\nPush 2\nPush 2\nRetrieve\n"
       "Push 1\nRetrieve\nInfix Minus\nStore\nPush 2\nRetrieve",
       false},
      {"a cell added to and stored into another, then read again",
       "Push 2\nPush 1\nRetrieve\nPush -3\nInfix Plus\nStore\nPush 1\nRetrieve\nPush 2\nRetrieve", false},
      {"a cell's value at an address plus a constant, then the cell read again",
       "Dup\nRetrieve\nPush 9\nInfix Plus\nSwap\nRetrieve", true},
      {"an address derived from an entry, the entry then added to",
       "Dup\nPush 1\nInfix Plus\nSwap\nPush 2\nInfix Plus\nSwap\nRetrieve", true},
      {"quotients and remainders by powers of two, of entries and of copies",
       "Push 8\nInfix Divide\nSwap\nDup\nPush 4\nInfix Modulo\nSwap\nPush 2\nInfix Divide", false},
      {"a cell's value halved, then read again",
       "Push 1\nRetrieve\nPush 2\nInfix Divide\nPush 1\nRetrieve\nPush 16\nInfix Modulo\nInfix Plus", false},
      {"an address made twice from one entry",
       "Dup\nPush 1\nInfix Plus\nRetrieve\nSwap\nPush 1\nInfix Minus\nRetrieve\nInfix Plus", true},
  };
  std::vector<std::int64_t> values = edgeValues();
  values.resize(40);
  const std::int64_t others[] = {0, 1, -1, 7, Value::kSmallMax, Value::kSmallMin, -(std::int64_t{1} << 40)};
  int checked = 0;
  for (const Program& program : programs) {
    const Listing code = listing(std::string(program.code) + "\nEnd\n");
    for (const std::int64_t x : values) {
      for (const std::int64_t y : others) {
        const std::int64_t i = (x % 6 + 6) % 6 + 1;  // an address from 1 to 6
        if (program.address && y != others[0]) continue;
        SCOPED_TRACE(std::string(program.what) + " from " + std::to_string(program.address ? i : x) + " " +
                     std::to_string(y));
        Machine m;
        for (std::size_t k = 0; k < 8; ++k) m.cells[k] = Value::small(others[k % 7] - static_cast<std::int64_t>(k));
        m.cells[1] = Value::small(x);
        m.cells[2] = Value::small(y);
        std::vector<Value> start = program.address ? std::vector<Value>{Value::small(i)}
                                                   : std::vector<Value>{Value::small(x), Value::small(y)};
        for (const Value v : start) m.push(v);
        std::vector<Value> cells = m.cells;
        const Reference want = referenceRun(code.code, start, UINT32_MAX, &cells);
        ASSERT_EQ(m.run(code.code), want.pc);
        ASSERT_EQ(m.depth, want.stack.size());
        for (std::size_t k = 0; k < want.stack.size(); ++k) EXPECT_EQ(m.stack[k].bits, want.stack[k].bits) << k;
        for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(m.cells[k].bits, cells[k].bits) << "cell " << k;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 2000);
}

// Results bounded by the instructions that computed them (remainders and
// quotients by constants, and sums, differences and products of those)
// take no overflow test where no result can leave the small range, and
// keep it where one can: every result, and every exit with its stack, is
// the run loop's. Dividends at the small range's bounds, negative ones,
// divisors of either sign.
TEST(TierArithmetic, BoundedResultsMatchTheRunLoopAndExitWhereItLeavesTheFastPath) {
  const std::int64_t divisors[] = {1, 2, 3, 7, 10, 10000, -1, -3, -10000, Value::kSmallMax, Value::kSmallMin};
  const std::int64_t constants[] = {1,  -1, 3, 5, 9, std::int64_t{1} << 30, Value::kSmallMax, Value::kSmallMin,
                                    Value::kSmallMax / 9 + 1, Value::kSmallMax - 9999};
  std::vector<std::int64_t> values = edgeValues();
  for (const std::int64_t v : {Value::kSmallMax - 1, Value::kSmallMin + 2, std::int64_t{-10001}, std::int64_t{9999}}) {
    values.push_back(v);
  }
  int checked = 0;
  auto push = [](std::int64_t v) { return "Push " + std::to_string(v) + "\n"; };
  auto text = [](Opcode o) { return std::string(info(o).text) + "\n"; };
  auto check = [&](const std::string& program, const std::vector<Value>& start, const char* minusOneExits) {
    const Listing code = listing(program + "End\n");
    Machine m;
    for (const Value v : start) m.push(v);
    const std::uint32_t pc = m.run(code.code);
    const Reference want = referenceRun(code.code, start, minusOneExits != nullptr ? code[minusOneExits] : UINT32_MAX);
    ASSERT_EQ(pc, want.pc);
    ASSERT_EQ(m.depth, want.stack.size());
    for (std::size_t k = 0; k < want.stack.size(); ++k) EXPECT_EQ(m.stack[k].bits, want.stack[k].bits) << k;
    ++checked;
  };
  for (const std::int64_t x : values) {
    for (const std::int64_t d : divisors) {
      for (const Opcode first : {Opcode::Modulo, Opcode::Divide}) {
        // [x] Push d; first; Push c; (Swap); second; End: a bounded result
        // and a constant, on either side (a divisor on the right).
        for (const Opcode second : {Opcode::Plus, Opcode::Minus, Opcode::Times, Opcode::Divide, Opcode::Modulo}) {
          for (const std::int64_t c : constants) {
            for (const bool left : {false, true}) {
              if (left && (second == Opcode::Divide || second == Opcode::Modulo)) continue;
              SCOPED_TRACE(std::to_string(x) + " " + std::string(info(first).text) + " " + std::to_string(d) + ", " +
                           (left ? "constant on the left " : "") + std::string(info(second).text) + " " + std::to_string(c));
              check(push(d) + text(first) + push(c) + (left ? "Swap\n" : "") + text(second), {Value::small(x)},
                    nullptr);
            }
          }
        }
        // [y x] Push d; first; Swap; Push e; Divide; second; End: two
        // bounded registers.
        for (const std::int64_t e : {std::int64_t{-2}, std::int64_t{1} << 20}) {
          for (const Opcode second : {Opcode::Plus, Opcode::Minus, Opcode::Times}) {
            for (const std::int64_t y : {std::int64_t{-5}, Value::kSmallMax, Value::kSmallMin}) {
              SCOPED_TRACE(std::to_string(x) + " " + std::string(info(first).text) + " " + std::to_string(d) + ", " +
                           std::string(info(second).text) + " " + std::to_string(y) + " / " + std::to_string(e));
              check(push(d) + text(first) + "Swap\n" + push(e) + "Infix Divide\n" + text(second),
                    {Value::small(y), Value::small(x)}, nullptr);
            }
          }
        }
      }
      // [y x] Push d; Modulo; Push 1; Plus; Divide or Modulo; End: y by a
      // divisor from 1 to d for a positive d (no test of 0 or -1 needed),
      // from d + 2 to 1 for a negative one (both tested).
      for (const Opcode last : {Opcode::Divide, Opcode::Modulo}) {
        for (const std::int64_t y : {std::int64_t{0}, std::int64_t{100}, std::int64_t{-100}, Value::kSmallMax,
                                     Value::kSmallMin}) {
          SCOPED_TRACE(std::to_string(y) + " " + std::string(info(last).text) + " (" + std::to_string(x) + " mod " +
                       std::to_string(d) + " + 1)");
          check(push(d) + "Infix Modulo\nPush 1\nInfix Plus\n@last\n" + text(last), {Value::small(y), Value::small(x)},
                "last");
        }
      }
    }
  }
  EXPECT_GT(checked, 50000);
}

// Minus; If: the branch on the comparison, with operands either side of
// the word range's edges.
TEST(TierCompare, BranchesAsTheDifferenceWouldTest) {
  const std::vector<std::int64_t> values = edgeValues();
  for (const std::string test : {"Zero", "Negative"}) {
    const Listing code = listing("Infix Minus\nIf " + test + " taken\n@on\nEnd\nEnd\nLabel taken\nEnd\n");
    for (const std::int64_t l : values) {
      for (const std::int64_t r : values) {
        Machine m;
        m.push(Value::small(l));
        m.push(Value::small(r));
        const std::uint32_t pc = m.run(code.code);
        const bool holds = test == "Zero" ? l == r : l < r;
        EXPECT_EQ(pc, holds ? code["taken"] : code["on"]) << l << " " << r;
        EXPECT_EQ(m.depth, 0u);
      }
    }
  }
}

// Push 2^k; Modulo; If Zero: the branch on the Integer's low bits, for
// values either side of the word range's edges; a boxed value, and a
// target still to be resolved where the branch is taken, are the run
// loop's from the Push.
TEST(TierCompare, ARemainderByAPowerOfTwoBranchesOnLowBits) {
  std::vector<Value> values;
  for (const std::int64_t v : edgeValues()) values.push_back(Value::small(v));
  values.push_back(Value{0x1001});
  for (const std::int64_t m : {std::int64_t{2}, std::int64_t{8}, std::int64_t{1} << 30}) {
    for (const Value x : values) {
      for (const bool resolved : {true, false}) {
        SCOPED_TRACE(std::to_string(m) + (resolved ? "" : " unresolved") + " of " + std::to_string(x.bits));
        Machine machine;
        machine.push(x);
        Listing code = listing("@push\nPush " + std::to_string(m) +
                               "\nInfix Modulo\n@test\nIf Zero zero\n@on\nEnd\nEnd\nLabel zero\nEnd\n");
        // As before the first transfer resolves the target.
        if (!resolved) code.code[code["test"]].arg = kUnresolved;
        const std::uint32_t pc = machine.run(code.code);
        Value remainder;
        if (!x.isSmall() || !smallModulo(x, Value::small(m), remainder)) {
          EXPECT_EQ(pc, code["push"]);
          ASSERT_EQ(machine.depth, 1u);
          EXPECT_EQ(machine.stack[0].bits, x.bits);
          continue;
        }
        const bool holds = remainder.smallValue() == 0;
        if (holds && !resolved) {
          EXPECT_EQ(pc, code["push"]);
          ASSERT_EQ(machine.depth, 1u);
          EXPECT_EQ(machine.stack[0].bits, x.bits);
        } else {
          EXPECT_EQ(pc, holds ? code["zero"] : code["on"]);
          EXPECT_EQ(machine.depth, 0u);
        }
      }
    }
  }
}

// A bounded result stored into a cell keeps its bounds where the If after
// it moves the cell into a register of its own for the block it goes on
// to: the sum or difference with a constant read back there takes no
// overflow test where none can leave the small range, and keeps it where
// one can (the constants at the edge, for each divisor).
TEST(TierArithmetic, ACellKeepsItsBoundsIntoTheBlockAnIfGoesOnTo) {
  int checked = 0;
  for (const std::int64_t d : {std::int64_t{2}, std::int64_t{7}, std::int64_t{10000}, Value::kSmallMax,
                               std::int64_t{-7}, std::int64_t{-10000}}) {
    // The remainder's bounds, and the constants either side of where a sum
    // or a difference with it can leave the small range.
    const std::int64_t lo = d > 0 ? 0 : d + 1;
    const std::int64_t hi = d > 0 ? d - 1 : 0;
    std::vector<std::int64_t> constants = {1};
    for (const std::int64_t c : {Value::kSmallMax - hi, Value::kSmallMax - hi + 1, Value::kSmallMin - lo,
                                 Value::kSmallMin - lo - 1, hi - Value::kSmallMax, hi - Value::kSmallMax - 1,
                                 lo - Value::kSmallMin, lo - Value::kSmallMin + 1}) {
      if (Value::fitsSmall(c)) constants.push_back(c);
    }
    for (const std::int64_t c : constants) {
      for (const std::int64_t y : {lo, hi, std::int64_t{-1}, Value::kSmallMax, Value::kSmallMin, std::int64_t{12345}}) {
        for (const std::int64_t x : {std::int64_t{0}, std::int64_t{1}}) {
          SCOPED_TRACE(std::to_string(y) + " mod " + std::to_string(d) + " into cell 5, then with " + std::to_string(c) +
                       (x == 0 ? " (branch)" : " (on)"));
          const std::string constant = "Push " + std::to_string(c) + "\n";
          const Listing code = listing("Push " + std::to_string(d) + "\nInfix Modulo\nPush 5\nSwap\nStore\n"
                                       "If Zero branch\nPush 5\nRetrieve\n" + constant + "Infix Plus\nEnd\n"
                                       "Label branch\nPush 5\nRetrieve\n" + constant + "Infix Minus\nEnd\n");
          Machine m;
          m.push(Value::small(x));
          m.push(Value::small(y));
          const std::uint32_t pc = m.run(code.code);
          std::vector<Value> cells(16, Value::small(0));
          const Reference want = referenceRun(code.code, {Value::small(x), Value::small(y)}, UINT32_MAX, &cells);
          ASSERT_EQ(pc, want.pc);
          ASSERT_EQ(m.depth, want.stack.size());
          for (std::size_t k = 0; k < want.stack.size(); ++k) EXPECT_EQ(m.stack[k].bits, want.stack[k].bits) << k;
          EXPECT_EQ(m.cells[5].bits, cells[5].bits);
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 300);
}

// Where Push 2^k; Modulo; If Zero branches, the Integer it tested is a
// multiple of 2^k in the block it branches to, both as the entry left
// under it (a Dup's) and as a known cell: a quotient by 2^s there needs
// no rounding for s up to k, and a remainder is 0. Quotients and
// remainders for s up to k and beyond are the run loop's.
TEST(TierCompare, AMultipleOfAPowerOfTwoIsKnownWhereTheTestBranches) {
  int taken = 0;
  for (const std::int64_t m : {std::int64_t{2}, std::int64_t{8}, std::int64_t{1} << 30}) {
    for (const unsigned s : {1u, 2u, 3u, 4u, 30u, 31u}) {
      for (const Opcode o : {Opcode::Divide, Opcode::Modulo}) {
        std::vector<std::int64_t> values = edgeValues();
        for (const std::int64_t v : {m, 3 * m, -m, -5 * m, 2 * m, Value::kSmallMin, Value::kSmallMax - m + 1}) {
          values.push_back(v);
        }
        for (const std::int64_t x : values) {
          for (const bool cell : {false, true}) {
            SCOPED_TRACE(std::to_string(x) + " mod " + std::to_string(m) + " = 0, then " +
                         std::string(info(o).text) + " by 2^" + std::to_string(s) + (cell ? " (a cell)" : ""));
            const std::int64_t d = std::int64_t{1} << s;
            Machine machine;
            // x, from cell 5 or the stack, tested for a multiple of m; where
            // it is one, divided by d.
            const std::string load = cell ? "Push 5\nRetrieve\n" : "Dup\n";
            const Listing code = listing(load + "Push " + std::to_string(m) +
                                         "\nInfix Modulo\nIf Zero multiple\n@notTaken\nEnd\nLabel multiple\n" +
                                         (cell ? load : std::string()) + "Push " + std::to_string(d) + "\n" +
                                         std::string(info(o).text) + "\n@end\nEnd\n");
            if (cell) {
              machine.cells[5] = Value::small(x);
            } else {
              machine.push(Value::small(x));
            }
            const std::uint32_t pc = machine.run(code.code);
            const std::uint32_t notTaken = code["notTaken"];
            const std::uint32_t end = code["end"];
            Value remainder, result;
            ASSERT_TRUE(smallModulo(Value::small(x), Value::small(m), remainder));
            if (remainder.smallValue() != 0) {
              EXPECT_EQ(pc, notTaken);
              EXPECT_EQ(machine.depth, cell ? 0u : 1u);
              continue;
            }
            ASSERT_TRUE(smallOp(o, Value::small(x), Value::small(d), result));
            EXPECT_EQ(pc, end);
            ASSERT_EQ(machine.depth, 1u);
            EXPECT_EQ(machine.stack[0].bits, result.bits);
            ++taken;
          }
        }
      }
    }
  }
  EXPECT_GT(taken, 200);
}

TEST(TierHeap, StoresAndRetrievesSmallValuesInTheFlatArray) {
  Machine m;
  m.cells[3] = Value::small(42);
  // Cell 9, past the readable 8, takes cell 3 and is read back.
  const Listing code = listing(R"(
      Push 3
      Retrieve
      Push 9
      Swap
      Store
      Push 9
      Retrieve
    @end
      End
  )");
  EXPECT_EQ(m.run(code.code), code["end"]);
  ASSERT_EQ(m.depth, 1u);
  EXPECT_EQ(m.stack[0].bits, Value::small(42).bits);
  EXPECT_EQ(m.cells[9].bits, Value::small(42).bits);
  EXPECT_EQ(m.readable, 10u);
  EXPECT_EQ(m.length, 10u);
}

// Cells at constant addresses are read once per block and then known; a
// store at a constant address makes its value known, and a store at a
// computed one (which may be any cell) forgets them all.
TEST(TierHeap, KnownCellsFollowEveryStore) {
  struct Case {
    const char* what;
    std::vector<Value> stack;
    const char* code;  // each ends with End
    std::int64_t top;
  };
  const Case cases[] = {
      {"a stored constant read back", {}, "Push 5\nPush 9\nStore\nPush 5\nRetrieve\nEnd", 9},
      {"a read cell read again after a computed store to it",
       {Value::small(3), Value::small(7)},
       "Push 3\nRetrieve\nDiscard\nStore\nPush 3\nRetrieve\nEnd",
       7},
      {"a read cell after a constant store elsewhere",
       {},
       "Push 3\nRetrieve\nDiscard\nPush 4\nPush 1\nStore\nPush 3\nRetrieve\nEnd",
       42},
      {"a cell stored twice", {}, "Push 3\nPush 1\nStore\nPush 3\nPush 2\nStore\nPush 3\nRetrieve\nEnd", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.cells[3] = Value::small(42);
    for (const Value v : c.stack) m.push(v);
    const Listing code = listing(c.code);
    EXPECT_EQ(m.run(code.code), static_cast<std::uint32_t>(code.code.size() - 1));
    ASSERT_EQ(m.depth, 1u);
    EXPECT_EQ(m.stack[0].bits, Value::small(c.top).bits);
  }
}

// Cells 1 and 2 read (and known), then 7 stored at the entry's Integer plus
// `offset` (an address computed at run time), then both read again: a store
// at a known cell leaves its new value there, one elsewhere leaves both.
TEST(TierHeap, AComputedStoreAtAKnownCellChangesItsValue) {
  auto s = [](std::int64_t v) { return Value::small(v); };
  // Cells 1 and 2 read, then 7 stored at the entry plus `offset`.
  auto body = [](std::int64_t offset) {
    return "Push 1\nRetrieve\nDiscard\nPush 2\nRetrieve\nDiscard\n" +
           (offset != 0 ? "Push " + std::to_string(offset) + "\nInfix Plus\n" : std::string()) +
           "Push 7\nStore\nPush 1\nRetrieve\nPush 2\nRetrieve\n@end\nEnd\n";
  };
  auto program = [&](std::int64_t offset) { return listing(body(offset)); };
  // Past the If's test the entry is known not negative: a store at it plus
  // 1 may be at cell 1 or 2 only when it is 0 or 1.
  const Listing tested = listing("Dup\nIf Negative negative\n" + body(1) + "Label negative\nEnd\n");
  struct Case {
    const char* what;
    const Listing code;
    std::int64_t n;
    std::vector<Value> after;
    std::int64_t stored;  // the cell that holds 7 afterwards, or -1
  };
  const Case cases[] = {
      {"at the highest known cell", program(0), 2, {s(10), s(7)}, 2},
      {"one past it", program(0), 3, {s(10), s(20)}, 3},
      {"at the lower known cell", program(0), 1, {s(7), s(20)}, 1},
      {"below both", program(0), 0, {s(10), s(20)}, 0},
      {"at the highest from an offset", program(5), -3, {s(10), s(7)}, 2},
      {"one past it from an offset", program(5), -2, {s(10), s(20)}, 3},
      {"at the lower from an offset", program(5), -4, {s(7), s(20)}, 1},
      {"a range that still reaches the highest", tested, 1, {s(10), s(7)}, 2},
      {"a range that reaches the lower", tested, 0, {s(7), s(20)}, 1},
      {"a range past both", tested, 2, {s(10), s(20)}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.cells[1] = s(10);
    m.cells[2] = s(20);
    m.push(s(c.n));
    EXPECT_EQ(m.run(c.code.code), c.code["end"]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
    for (std::int64_t k = 0; k < 4; ++k) {
      const std::int64_t before = k == 1 ? 10 : k == 2 ? 20 : 0;
      EXPECT_EQ(m.cells[static_cast<std::size_t>(k)].bits, s(k == c.stored ? 7 : before).bits) << k;
    }
  }
}

// Cell 1 read (its value stays on the stack too) and 5 stored at cell 2,
// then 7 stored at n + k for an n that the If leaves at or above 0, then
// both read again. A cell below the store's range keeps what is known of
// it, however the block holds it (a constant, a register that the stack
// also holds); one that the range reaches takes the stored value when the
// store is at it, and keeps its own otherwise.
TEST(TierHeap, AComputedStoreKeepsTheKnownCellsBelowItsRange) {
  auto s = [](std::int64_t v) { return Value::small(v); };
  auto program = [](std::int64_t k) {
    return listing("Dup\nIf Negative negative\nPush 1\nRetrieve\nPush 2\nPush 5\nStore\nSwap\nPush " +
                   std::to_string(k) +
                   "\nInfix Plus\nPush 7\nStore\nPush 1\nRetrieve\nPush 2\nRetrieve\n@end\nEnd\n"
                   "Label negative\nEnd\n");
  };
  struct Case {
    std::int64_t k, n;
    std::int64_t stored;  // the cell that holds 7 afterwards
  };
  const Case cases[] = {{3, 0, 3}, {3, 4, 7}, {2, 0, 2}, {2, 1, 3}, {1, 0, 1}, {1, 1, 2}, {1, 2, 3}, {4, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "k " << c.k << " n " << c.n);
    Machine m;
    m.cells[1] = s(10);
    m.cells[2] = s(20);
    m.push(s(c.n));
    const Listing code = program(c.k);
    EXPECT_EQ(m.run(code.code), code["end"]);
    std::vector<std::int64_t> ref(9, 0);
    ref[1] = 10;
    ref[2] = 5;
    ref[static_cast<std::size_t>(c.stored)] = 7;
    ASSERT_EQ(m.depth, 3u);
    EXPECT_EQ(m.stack[0].bits, s(10).bits);
    EXPECT_EQ(m.stack[1].bits, s(ref[1]).bits);
    EXPECT_EQ(m.stack[2].bits, s(ref[2]).bits);
    for (std::size_t i = 0; i < ref.size(); ++i) EXPECT_EQ(m.cells[i].bits, s(ref[i]).bits) << "cell " << i;
  }
}

// c counts from 0 while c != 3, stored at cell 1 on every pass; at c = 1
// the If's branch (which knows cell 1 as c, from 0 to 2) stores the largest
// small Integer at n, an address from below the stack, then adds 1 to cell
// 1. At n = 1 the cell takes the stored value, and with it no range: the
// sum leaves the small range, and the run goes back to the run loop at the
// Plus.
TEST(TierHeap, AKnownCellAComputedStoreMayBeAtTakesTheStoredValuesRange) {
  const std::int64_t kMax = Value::kSmallMax;
  const Listing code = listing(R"(
      Push 0
    Label loop
      Dup
      Push 3
      Infix Minus
      If Zero three
      Dup
      Push 1
      Swap
      Store
      Dup
      Push 1
      Infix Minus
      If Zero one
    Label next
      Push 1
      Infix Plus
      Jump loop
    Label one
      Swap
      Dup
      Push )" + std::to_string(kMax) + R"(
      Store
      Swap
      Push 1
      Retrieve
      Push 1
    @plus
      Infix Plus
    @end
      End
    Label three
      End
  )");
  struct Case {
    std::int64_t n;
    const char* pc;
    std::vector<std::int64_t> after;
  };
  const Case cases[] = {
      {1, "plus", {1, 1, kMax, 1}},  // at cell 1: the Plus is the run loop's
      {2, "end", {2, 1, 2}},
      {5, "end", {5, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Machine m;
    m.push(Value::small(c.n));
    EXPECT_EQ(m.run(code.code, 0), code[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, Value::small(c.after[i]).bits) << i;
    EXPECT_EQ(m.cells[static_cast<std::size_t>(c.n)].bits, Value::small(kMax).bits);
  }
}

// What an If's block knew goes on only into a block that the If is the only
// way into; a block also reached from elsewhere, where the cell read before
// the If holds another value, reads it again.
TEST(TierHeap, FactsGoOnPastAnIfOnlyWhereItIsTheOnlyWayIn) {
  auto s = [](std::int64_t v) { return Value::small(v); };
  // [n f]: f not 0: a = cell n+4 read, and when a is negative, on to B;
  // f 0: cell n+4 = -5 stored, and on to B with 7. B: [n x] -> [x cell(n+4) n].
  // B: [n x] -> [x cell(n+4) n].
  const std::string readAgain = R"(
      Swap
      Dup
      Push 4
      Infix Plus
      Retrieve
      Swap
    @end
      End
  )";
  const Listing twoWays = listing(R"(
      Dup
      If Zero stored
      Discard
      Dup
      Push 4
      Infix Plus
      Retrieve
      Dup
      If Negative B
    @notTaken
      End
    Label stored
      Discard
      Dup
      Push 4
      Infix Plus
      Push -5
      Store
      Push 7
      Jump B
    Label B
)" + readAgain);
  // The same B reached from the If only; before reading again, B stores 9
  // at cell 3, which is cell n+4 when n is -1.
  const Listing oneWay = listing(R"(
      Dup
      Push 4
      Infix Plus
      Retrieve
      Dup
      If Negative B
      End
    Label B
      Push 3
      Push 9
      Store
)" + readAgain);
  // [n m]: a = cell n+4 read; n dropped (its register then holds m) and
  // on to B when a is negative, where cell m+4 is read.
  const Listing dropped = listing(R"(
      Swap
      Dup
      Push 4
      Infix Plus
      Retrieve
      Swap
      Discard
      Dup
      If Negative B
      End
    Label B
      Swap
      Dup
      Push 4
      Infix Plus
      Retrieve
    @end
      End
  )");
  // [n m]: a = cell n+4 read, then on to B when a is negative, with n moved
  // to the register of the position it is at there (m goes to memory); B
  // reads cell n+4 again: [m n] -> [m n c c].
  const Listing moved = listing(R"(
      Swap
      Dup
      Push 4
      Infix Plus
      Retrieve
      Dup
      If Negative B
      End
    Label B
      Discard
      Dup
      Push 4
      Infix Plus
      Retrieve
      Dup
    @end
      End
  )");
  struct Case {
    const char* what;
    const Listing* code;
    std::vector<Value> stack;
    const char* pc;
    std::vector<Value> after;
  };
  const Case cases[] = {
      {"read before the If, read again past it", &twoWays, {s(2), s(1)}, "end", {s(-4), s(-4), s(2)}},
      {"the If does not branch", &twoWays, {s(3), s(1)}, "notTaken", {s(3), s(6)}},
      {"the other way in stored it", &twoWays, {s(2), s(0)}, "end", {s(7), s(-5), s(2)}},
      {"the entry it was read from is gone", &dropped, {s(2), s(3)}, "end", {s(-4), s(3), s(6)}},
      {"the entry it was read from moved", &moved, {s(2), s(3)}, "end", {s(3), s(2), s(-4), s(-4)}},
      {"carried and read again", &oneWay, {s(2)}, "end", {s(-4), s(-4), s(2)}},
      {"carried, then stored over", &oneWay, {s(-1)}, "end", {s(-6), s(9), s(-1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.cells[3] = s(-6);
    m.cells[6] = s(-4);
    m.cells[7] = s(6);
    for (const Value v : c.stack) m.push(v);
    EXPECT_EQ(m.run(c.code->code), (*c.code)[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
  }
}

// An If's test bounds the entry it tested on each way on: a sum or
// difference that cannot leave the small range there tests no overflow,
// one that can still exits at its instruction, at both ends of the range.
TEST(TierArithmetic, WhatAnIfTestedSparesOverflowTestsOnlyWhereItMay) {
  auto s = [](std::int64_t v) { return Value::small(v); };
  const std::int64_t most = Value::kSmallMax;
  const std::int64_t least = Value::kSmallMin;
  // [n]: n compared with k (Dup; Push k; Minus; IfNegative), or with 0
  // (Dup; IfNegative); on the way on n + 1 (or n - 1), at the branch's
  // target n - 1 (or n + 1).
  // The places: the instruction on the way on ("on") and the End after it
  // ("onEnd"), the one at the target ("taken") and its End ("takenEnd").
  auto program = [](bool compared, std::int64_t k, const std::string& on, const std::string& taken) {
    return listing("Dup\n" + (compared ? "Push " + std::to_string(k) + "\nInfix Minus\n" : std::string()) +
                   "If Negative target\nPush 1\n@on\nInfix " + on + "\n@onEnd\nEnd\nLabel target\nPush 1\n"
                   "@taken\nInfix " + taken + "\n@takenEnd\nEnd\n");
  };
  // Below least + 1: least itself, which less 1 leaves the range.
  const Listing belowLeastPlusOne = program(true, least + 1, "Plus", "Minus");
  // At least most: most itself, which plus 1 leaves it.
  const Listing atLeastMost = program(true, most, "Plus", "Minus");
  const Listing signOf = program(false, 0, "Plus", "Minus");
  const Listing signOfOther = program(false, 0, "Minus", "Plus");
  struct Case {
    const char* what;
    const Listing* code;
    std::int64_t n;
    const char* pc;
    std::vector<Value> after;
  };
  const Case cases[] = {
      {"the least value at the target, less 1", &belowLeastPlusOne, least, "taken", {s(least), s(1)}},
      {"the most value on the way on, plus 1", &belowLeastPlusOne, most, "on", {s(most), s(1)}},
      {"past the least on the way on", &belowLeastPlusOne, least + 1, "onEnd", {s(least + 2)}},
      {"the most on the way on, plus 1", &atLeastMost, most, "on", {s(most), s(1)}},
      {"below the most at the target, less 1", &atLeastMost, most - 1, "takenEnd", {s(most - 2)}},
      {"the least at the target, less 1", &atLeastMost, least, "taken", {s(least), s(1)}},
      {"not negative, plus 1 at the most", &signOf, most, "on", {s(most), s(1)}},
      {"negative, less 1 at the least", &signOf, least, "taken", {s(least), s(1)}},
      {"not negative, less 1", &signOfOther, 0, "onEnd", {s(-1)}},
      {"negative, plus 1", &signOfOther, -1, "takenEnd", {s(0)}},
      {"negative, plus 1 from the least", &signOfOther, least, "takenEnd", {s(least + 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.push(s(c.n));
    EXPECT_EQ(m.run(c.code->code), (*c.code)[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
  }
}

// While a pending retrieval holds the heap, every store is the run loop's
// (it saves the value it replaces); loads go on in place.
TEST(TierHeap, AHeldHeapIsStoredIntoByTheRunLoopOnly) {
  Machine m;
  m.storeLimit = 0;
  m.cells[3] = Value::small(42);
  const Listing code = listing("Push 3\nRetrieve\nPush 1\nSwap\n@store\nStore\nEnd\n");
  EXPECT_EQ(m.run(code.code), code["store"]);
  ASSERT_EQ(m.depth, 2u);
  EXPECT_EQ(m.stack[0].bits, Value::small(1).bits);
  EXPECT_EQ(m.stack[1].bits, Value::small(42).bits);
  EXPECT_EQ(m.cells[1].bits, Value::small(0).bits);
  Machine input;
  input.storeLimit = 0;
  input.input = "x";
  EXPECT_EQ(input.run(listing("Push 2\nReadChar\nEnd").code), 1u);
  EXPECT_EQ(input.inputRead, 0u);
  // A block that one way reaches past a store (which finds the limit) and
  // another way without one tests the limit at its own store.
  // [f]
  const Listing join = listing(R"(
      If Zero zero
      Push 5
      Push 1
    @first
      Store
      Jump join
    Label zero
      Push 0
      Discard
    Label join
      Push 3
      Retrieve
      Push 3
      Swap
    @second
      Store
    @end
      End
  )");
  struct Case {
    const char* what;
    std::int64_t f;
    std::uint64_t storeLimit;
    const char* pc;
    std::vector<Value> after;
  };
  const Case cases[] = {
      {"the way without a store, the heap held", 0, 0, "second", {Value::small(3), Value::small(42)}},
      {"the way with a store, the heap held", 1, 0, "first", {Value::small(5), Value::small(1)}},
      {"the way without a store", 0, 16, "end", {}},
      {"the way with a store", 1, 16, "end", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine j;
    j.storeLimit = c.storeLimit;
    j.cells[3] = Value::small(42);
    j.push(Value::small(c.f));
    EXPECT_EQ(j.run(join.code), join[c.pc]);
    ASSERT_EQ(j.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(j.stack[i].bits, c.after[i].bits) << i;
  }
}

// ReadChar takes bytes from the input buffer while it holds any; the run
// loop reads (and refills) when it is empty, and when the address is not a
// flat cell holding a small value, so that the byte is read before the
// address is looked at.
TEST(TierInput, ReadCharTakesBufferedBytes) {
  const Listing code = listing(R"(
      Push 2
      ReadChar
      Push 3
      ReadChar
      Push 4
    @third
      ReadChar
      End
  )");
  Machine m;
  m.input = "ab";
  EXPECT_EQ(m.run(code.code), code["third"]);
  EXPECT_EQ(m.inputRead, 2u);
  EXPECT_EQ(m.cells[2].bits, Value::small('a').bits);
  EXPECT_EQ(m.cells[3].bits, Value::small('b').bits);
  ASSERT_EQ(m.depth, 1u);
  EXPECT_EQ(m.stack[0].bits, Value::small(4).bits);

  Machine high;
  high.input = "\xff";
  EXPECT_EQ(high.run(listing("Push 9\nReadChar\nEnd").code), 2u);
  EXPECT_EQ(high.cells[9].bits, Value::small(255).bits);
  EXPECT_EQ(high.readable, 10u);

  for (const std::int64_t address : {std::int64_t{-1}, std::int64_t{16}}) {
    Machine outside;
    outside.input = "x";
    EXPECT_EQ(outside.run(listing("Push " + std::to_string(address) + "\nReadChar\nEnd").code), 1u) << address;
    EXPECT_EQ(outside.inputRead, 0u);
  }
}

// A byte read is from 0 to 255: its sum with a constant takes no overflow
// test where no byte can leave the small range, and keeps it (an exit at
// the Plus, the byte and the constant on the stack) where one can.
TEST(TierInput, AByteReadIsBoundedInWhatFollows) {
  for (const std::int64_t c : {std::int64_t{1}, Value::kSmallMax - 255, Value::kSmallMax - 254, Value::kSmallMax,
                               Value::kSmallMin, -(std::int64_t{1} << 40)}) {
    for (const char byte : {'\0', '\x01', '\xfe', '\xff'}) {
      const auto code = static_cast<unsigned char>(byte);
      SCOPED_TRACE(std::to_string(code) + " + " + std::to_string(c));
      Machine m;
      m.input = std::string(1, byte);
      const Listing program =
          listing("Push 2\nReadChar\nPush 2\nRetrieve\nPush " + std::to_string(c) + "\n@plus\nInfix Plus\n@end\nEnd\n");
      const std::uint32_t pc = m.run(program.code);
      EXPECT_EQ(m.cells[2].bits, Value::small(code).bits);
      Value sum;
      if (smallPlus(Value::small(code), Value::small(c), sum)) {
        EXPECT_EQ(pc, program["end"]);
        ASSERT_EQ(m.depth, 1u);
        EXPECT_EQ(m.stack[0].bits, sum.bits);
      } else {
        EXPECT_EQ(pc, program["plus"]);
        ASSERT_EQ(m.depth, 2u);
        EXPECT_EQ(m.stack[0].bits, Value::small(code).bits);
        EXPECT_EQ(m.stack[1].bits, Value::small(c).bits);
      }
    }
  }
}

// OutputChar of a small code from 0 to 1114111, a constant or an entry of
// the stack, calls putChar with that code and goes on. Any other value
// exits at the OutputChar, the value still on the stack, without a call;
// so does an OutputChar whose call is refused.
TEST(TierOutput, OutputCharCallsPutCharForSmallCodesOnly) {
  for (const bool constant : {true, false}) {
    for (const std::int64_t c : {0, 10, 65, 255, 256 + 66, 1114111}) {
      gPutChars.clear();
      gPutCharRoom = SIZE_MAX;
      Machine m;
      if (!constant) m.push(Value::small(c));
      const Listing code =
          listing((constant ? "Push " + std::to_string(c) + "\n" : std::string()) + "OutputChar\nPush 7\n@end\nEnd\n");
      EXPECT_EQ(m.run(code.code), code["end"]) << c;
      EXPECT_EQ(gPutChars, std::vector<std::uint32_t>{static_cast<std::uint32_t>(c)}) << c;
      ASSERT_EQ(m.depth, 1u);
      EXPECT_EQ(m.stack[0].bits, Value::small(7).bits);
    }
    const std::vector<std::int64_t> outside = {-1, 1114112, (std::int64_t{1} << 32) + 65, Value::kSmallMax,
                                               Value::kSmallMin};
    std::vector<Value> values;
    for (const std::int64_t v : outside) values.push_back(Value::small(v));
    if (!constant) values.push_back(Value{0x1001});  // boxed: never looked at, only its bit tested
    for (const Value v : values) {
      gPutChars.clear();
      Machine m;
      if (!constant) m.push(v);
      const Listing code = listing(
          (constant ? "Push " + std::to_string(v.smallValue()) + "\n" : std::string()) + "@output\nOutputChar\nEnd\n");
      EXPECT_EQ(m.run(code.code), code["output"]) << v.bits;
      EXPECT_TRUE(gPutChars.empty()) << v.bits;
      ASSERT_EQ(m.depth, 1u);
      EXPECT_EQ(m.stack[0].bits, v.bits);
    }
  }
  // The second call is refused: the run loop performs that OutputChar.
  gPutChars.clear();
  gPutCharRoom = 1;
  Machine m;
  m.push(Value::small(5));
  const Listing twice = listing("Push 72\nOutputChar\nPush 73\n@second\nOutputChar\nEnd\n");
  EXPECT_EQ(m.run(twice.code), twice["second"]);
  EXPECT_EQ(gPutChars, (std::vector<std::uint32_t>{72, 73}));
  ASSERT_EQ(m.depth, 2u);
  EXPECT_EQ(m.stack[0].bits, Value::small(5).bits);
  EXPECT_EQ(m.stack[1].bits, Value::small(73).bits);
  gPutCharRoom = SIZE_MAX;
}

// Every case that the run loop must do itself: the exit comes at the
// instruction with the stack as it stood, and the heap untouched.
TEST(TierHeap, ExitsAtTheInstructionOutsideTheFastPath) {
  const Value boxed = Value{0x1001};  // never looked at: the tier only tests the bit
  struct Case {
    const char* what;
    std::int64_t address;
    bool boxedCell;
    bool boxedValue;
  };
  const Case cases[] = {
      {"a negative address", -1, false, false},
      {"past the flat array", 16, false, false},
      {"far past it", 1LL << 40, false, false},
      {"a cell holding a boxed value", 2, true, false},
      {"a boxed value", 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    if (c.boxedCell) m.cells[2] = boxed;
    m.push(Value::small(c.address));
    m.push(c.boxedValue ? boxed : Value::small(5));
    EXPECT_EQ(m.run(listing("Store\nEnd").code), 0u);
    EXPECT_EQ(m.depth, 2u);
    EXPECT_EQ(m.readable, 8u);
    for (std::size_t i = 0; i < m.cells.size(); ++i) {
      EXPECT_EQ(m.cells[i].bits, (c.boxedCell && i == 2 ? boxed : Value::small(0)).bits);
    }
  }
  for (const std::int64_t address : {std::int64_t{-1}, std::int64_t{8}, std::int64_t{1} << 40}) {
    Machine m;
    m.push(Value::small(address));
    EXPECT_EQ(m.run(listing("Retrieve\nEnd").code), 0u) << address;
    EXPECT_EQ(m.depth, 1u);
  }
  Machine m;
  m.cells[1] = boxed;
  m.push(Value::small(1));
  EXPECT_EQ(m.run(listing("Retrieve\nEnd").code), 0u);
}

// Addresses computed as a base plus an offset (Push k; Plus; Retrieve is
// one load; a Plus of a constant keeps its base): a cell read or stored
// once is known until a store that may be at it (another base, or a
// constant), the bounds once checked stay checked, and every exit is at
// the instruction with the stack as it stood. Cells 0 .. 7 readable and
// holding 40 + their index, 8 .. 15 past the readable length.
TEST(TierHeap, AddressesFromABaseAndAnOffset) {
  const Value boxed = Value{0x1001};
  const Value big = Value::small(Value::kSmallMax);
  auto s = [](std::int64_t v) { return Value::small(v); };
  struct Case {
    const char* what;
    std::vector<Value> stack;  // bottom first
    const char* code;          // "@at" marks where the run ends or exits
    std::vector<Value> after;
    std::vector<std::pair<std::size_t, Value>> cells;  // changed cells
    std::uint64_t readable = 8;
    std::uint64_t storeLimit = 16;
    std::size_t boxedCell = SIZE_MAX;
  };
  const Case cases[] = {
      {"a load at a base plus an offset", {s(3)}, "Dup\nPush 2\nInfix Plus\nRetrieve\n@at\nEnd", {s(3), s(45)}, {}},
      {"a load below the base", {s(3)}, "Dup\nPush 2\nInfix Minus\nRetrieve\n@at\nEnd", {s(3), s(41)}, {}},
      {"the same cell loaded twice", {s(3)}, "Dup\nPush 2\nInfix Plus\nRetrieve\nSwap\nDup\nPush 2\nInfix Plus\n"
       "Retrieve\nInfix Plus\n@at\nEnd", {s(45), s(48)}, {}},
      // Cell 5 loaded from base 3, stored from base 5, loaded again.
      {"a store from another base between two loads of one cell", {s(5), s(3)},
       "Dup\nPush 2\nInfix Plus\nRetrieve\nDiscard\nSwap\nPush 77\nStore\n"
       "Dup\nPush 2\nInfix Plus\nRetrieve\n@at\nEnd", {s(3), s(77)}, {{5, s(77)}}},
      {"a store at a constant address between two loads of one cell", {s(3)},
       "Dup\nPush 2\nInfix Plus\nRetrieve\nDiscard\nPush 5\nPush 77\nStore\n"
       "Dup\nPush 2\nInfix Plus\nRetrieve\n@at\nEnd", {s(3), s(77)}, {{5, s(77)}}},
      {"a store at the base's next cell between two loads", {s(3)},
       "Dup\nPush 2\nInfix Plus\nRetrieve\nDiscard\nDup\nPush 3\nInfix Plus\n"
       "Push 9\nStore\nDup\nPush 2\nInfix Plus\nRetrieve\n@at\nEnd", {s(3), s(45)}, {{6, s(9)}}},
      {"a store at a loaded cell, then a load of it", {s(3)},
       "Dup\nPush 2\nInfix Plus\nRetrieve\nDiscard\nDup\nPush 2\nInfix Plus\n"
       "Push 9\nStore\nDup\nPush 2\nInfix Plus\nRetrieve\n@at\nEnd", {s(3), s(9)}, {{5, s(9)}}},
      {"a store at a computed cell past the readable length, read back", {s(6)},
       "Dup\nPush 4\nInfix Plus\nPush 7\nStore\nDup\nPush 4\nInfix Plus\n"
       "Retrieve\n@at\nEnd", {s(6), s(7)}, {{10, s(7)}}, 11},
      {"a store past the readable length after a load below it", {s(3)},
       "Dup\nPush 2\nInfix Plus\nRetrieve\nSwap\nPush 9\nInfix Plus\nSwap\n"
       "Store\n@at\nEnd", {}, {{12, s(45)}}, 13},
      {"a constant cell read, then stored, then read", {}, "Push 2\nRetrieve\nPush 2\nPush 7\nStore\nPush 2\nRetrieve\n"
       "Infix Plus\n@at\nEnd", {s(49)}, {{2, s(7)}}},
      {"the product by 2 as an address", {s(2)},
       "Push 2\nInfix Times\nPush 1\nInfix Plus\nRetrieve\n@at\nEnd", {s(45)}, {}},
      {"the product by 2 less an offset", {s(3)},
       "Push 2\nInfix Times\nPush 1\nInfix Minus\nRetrieve\n@at\nEnd", {s(45)}, {}},
      {"the product by 2 itself", {s(3)}, "Push 2\nInfix Times\nRetrieve\n@at\nEnd", {s(46)}, {}},
      {"the product by 2 of a negative Integer plus an offset", {s(-1)},
       "Push 2\nInfix Times\nPush 3\nInfix Plus\nRetrieve\n@at\nEnd", {s(41)}, {}},
      // Cells 4 and 5 loaded from the one register doubled.
      {"the product by 2 of one register, twice", {s(2)},
       "Dup\nPush 2\nInfix Times\nRetrieve\nSwap\nPush 2\nInfix Times\n"
       "Push 1\nInfix Plus\nRetrieve\nInfix Plus\n@at\nEnd", {s(89)}, {}},
      {"a load at a base plus an offset, the address kept", {s(3)},
       "Push 2\nInfix Plus\nDup\nRetrieve\n@at\nEnd", {s(5), s(45)}, {}},
      {"a load at a base less an offset, the address kept", {s(3)},
       "Push 1\nInfix Minus\nDup\nRetrieve\n@at\nEnd", {s(2), s(42)}, {}},
      {"a load at a base plus an offset, the address kept for a store", {s(3)},
       "Push 2\nInfix Plus\nDup\nRetrieve\nPush 1\nInfix Plus\nStore\n@at\nEnd", {}, {{5, s(46)}}},
      // Exits at the Push of the address kept, the sum not formed.
      {"the address kept past the readable length", {s(6)}, "@at\nPush 5\nInfix Plus\nDup\nRetrieve\nEnd", {s(6)}, {}},
      {"the address kept below 0", {s(-3)}, "@at\nPush 1\nInfix Plus\nDup\nRetrieve\nEnd", {s(-3)}, {}},
      {"the address kept outside the small range", {big}, "@at\nPush 1\nInfix Plus\nDup\nRetrieve\nEnd", {big}, {}},
      {"the address kept from a boxed value", {Value{0x5}},
       "@at\nPush 1\nInfix Plus\nDup\nRetrieve\nEnd", {Value{0x5}}, {}},
      // Exits at the Push 2, the product never formed.
      {"the product by 2 past the readable length", {s(4)}, "@at\nPush 2\nInfix Times\nRetrieve\nEnd", {s(4)}, {}},
      {"the product by 2 plus an offset below 0", {s(-1)},
       "@at\nPush 2\nInfix Times\nPush 1\nInfix Plus\nRetrieve\nEnd", {s(-1)}, {}},
      {"the product by 2 outside the small range", {big},
       "@at\nPush 2\nInfix Times\nPush 1\nInfix Plus\nRetrieve\nEnd", {big}, {}},
      {"the product by 2 of the least small Integer", {s(Value::kSmallMin)},
       "@at\nPush 2\nInfix Times\nPush 3\nInfix Minus\nRetrieve\nEnd", {s(Value::kSmallMin)}, {}},
      // (a word that, taken as a tagged one, would address cell 3)
      {"the product by 2 of a boxed value", {Value{0x5}},
       "@at\nPush 2\nInfix Times\nPush 1\nInfix Plus\nRetrieve\nEnd", {Value{0x5}}, {}},
      {"a boxed cell at the product by 2", {s(3)}, "@at\nPush 2\nInfix Times\nRetrieve\nEnd", {s(3)}, {}, 8, 16, 6},
      // Exits: at the Push of the load (its operands as they stood) or at
      // the instruction.
      {"a boxed cell at a base plus an offset", {s(3)},
       "Dup\n@at\nPush 2\nInfix Plus\nRetrieve\nEnd", {s(3), s(3)}, {}, 8, 16, 5},
      {"a base plus an offset past the readable length", {s(3)},
       "Dup\n@at\nPush 5\nInfix Plus\nRetrieve\nEnd", {s(3), s(3)}, {}},
      {"a base plus an offset below 0", {s(-5)}, "Dup\n@at\nPush 2\nInfix Plus\nRetrieve\nEnd", {s(-5), s(-5)}, {}},
      {"a base plus an offset outside the small range", {big},
       "Dup\n@at\nPush 1\nInfix Plus\nRetrieve\nEnd", {big, big}, {}},
      {"a boxed base", {boxed}, "@at\nPush 1\nInfix Plus\nRetrieve\nEnd", {boxed}, {}},
      // A boxed value stored at the loaded cell: the store at the address
      // plus 2 is the run loop's from the Push.
      {"a boxed value stored at a loaded cell", {boxed, s(3)},
       "Dup\nPush 2\nInfix Plus\nRetrieve\nDiscard\n@at\nPush 2\nInfix Plus\n"
       "Swap\nStore\nEnd", {boxed, s(3)}, {}},
      // The address formed, its cell loaded, then stored at.
      {"a boxed value stored at a loaded cell from its address", {boxed, s(3)},
       "Push 2\nInfix Plus\nDup\nRetrieve\nDiscard\nSwap\n@at\nStore\nEnd", {s(5), boxed}, {}},
      {"a byte read into a base plus an offset, then loaded", {s(3)},
       "Dup\nPush 2\nInfix Plus\nReadChar\nDup\nPush 2\nInfix Plus\nRetrieve\n"
       "@at\nEnd", {s(3), s('x')}, {{5, s('x')}}},
      // A store at the loaded cell, known, its bound checked.
      {"a store limit of 0 with the cell known", {s(3)},
       "Dup\nPush 2\nInfix Plus\nDup\nRetrieve\n@at\nStore\nEnd", {s(3), s(5), s(45)}, {}, 8, 0},
      // The store at the address plus 2, from the Push.
      {"a store limit of 0 with the cell known, its address not formed", {s(3)},
       "Dup\nPush 2\nInfix Plus\nRetrieve\nSwap\n@at\nPush 2\nInfix Plus\n"
       "Swap\nStore\nEnd", {s(45), s(3)}, {}, 8, 0},
      {"a store past the store limit after a load", {s(3)},
       "Dup\nPush 2\nInfix Plus\nRetrieve\nSwap\n@at\nPush 13\nInfix Plus\n"
       "Swap\nStore\nEnd", {s(45), s(3)}, {}, 8, 16},
      {"a store at a base plus an offset past a loaded cell", {s(3)},
       "Dup\nPush 2\nInfix Plus\nRetrieve\nSwap\nPush 1\nInfix Plus\nPush 2\n"
       "Retrieve\nStore\n@at\nEnd", {s(45)}, {{4, s(42)}}},
      {"a store at a base plus an offset, the value loaded past the readable length", {s(3)},
       "@at\nPush 1\nInfix Plus\nPush 9\nRetrieve\nStore\nEnd", {s(3)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    for (std::size_t i = 0; i < 8; ++i) m.cells[i] = Value::small(40 + static_cast<std::int64_t>(i));
    if (c.boxedCell != SIZE_MAX) m.cells[c.boxedCell] = boxed;
    m.storeLimit = c.storeLimit;
    m.input = "x";
    std::vector<Value> cells = m.cells;
    for (const auto& [i, v] : c.cells) cells[i] = v;
    for (const Value v : c.stack) m.push(v);
    const Listing code = listing(c.code);
    EXPECT_EQ(m.run(code.code), code["at"]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
    for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(m.cells[i].bits, cells[i].bits) << "cell " << i;
    EXPECT_EQ(m.readable, c.readable);
    EXPECT_EQ(m.length, c.readable);
  }
}

// A bound that one block has checked is relied on only where that block
// leads; a block also entered another way checks again. Cells 0 .. 5
// readable, 6 past the readable length.
TEST(TierHeap, ABoundCheckedHoldsWhereItsBlockLeads) {
  // The blocks after the If come after the check of cell 4, the one at
  // "join" by two ways.
  const Listing dominated = listing(R"(
      Push 4
      Retrieve
      Dup
      If Zero join
      Push 3
      Retrieve
      Infix Plus
    Label join
      Push 1
      Retrieve
      Infix Plus
    @end
      End
  )");
  // The block at "join" is also entered by the If's branch, past the check
  // at "first"; its load past the readable length exits.
  const Listing twoWays = listing(R"(
      Dup
      If Zero join
      Push 6
    @first
      Retrieve
      Discard
    Label join
      Push 6
    @second
      Retrieve
      End
  )");
  struct Case {
    const char* what;
    const Listing* code;
    std::int64_t cell4, top;
    const char* pc;
    std::vector<std::int64_t> after;
  };
  const Case cases[] = {
      {"both blocks after the check", &dominated, 7, 0, "end", {7 + 43 + 41}},
      {"the branch past the block between", &dominated, 0, 0, "end", {0 + 41}},
      {"the way through the check", &twoWays, 0, 7, "first", {7, 6}},
      {"the way past it", &twoWays, 0, 0, "second", {0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    for (std::size_t i = 0; i < 6; ++i) m.cells[i] = Value::small(40 + static_cast<std::int64_t>(i));
    m.cells[4] = Value::small(c.cell4);
    m.cells[6] = Value::small(99);  // past the readable length: never read
    m.readable = m.length = 6;
    if (c.code == &twoWays) m.push(Value::small(c.top));
    EXPECT_EQ(m.run(c.code->code), (*c.code)[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, Value::small(c.after[i]).bits) << i;
  }
}

// What every way into a block has found of the heap's bounds (the store
// limit not 0, the readable length past constant cells) holds there, also
// across stores at computed addresses; a loop's head checks at its
// prologue what its ways back know, and exits there when it does not hold.
TEST(TierHeap, BoundsFoundOnEveryWayInHoldAcrossBlocks) {
  // [n]: cell 1 += 1, cell n + 2 = n + 2, n -= 1 until it is 0.
  const Listing loop = listing(R"(
    Label loop
      Push 1
      Retrieve
      Push 1
      Infix Plus
      Push 1
      Swap
      Store
      Dup
      Push 2
      Infix Plus
      Dup
      Store
      Push 1
      Infix Minus
      Dup
      If Zero done
      Jump loop
    Label done
      End
  )");
  // [t]: cell 5 is readable after the store only.
  const Listing readMerge = listing(R"(
    @start
      Dup
      If Zero merge
      Push 5
      Push 9
      Store
    Label merge
      Push 5
    @load
      Retrieve
    @end
      End
  )");
  // [t]: the same with a store at cell 2 after the merge: the store limit
  // is known only after the store before it.
  const Listing storeMerge = listing(R"(
    @start
      Dup
      If Zero merge
      Push 3
      Push 9
    @first
      Store
    Label merge
      Push 2
      Push 8
    @second
      Store
    @end
      End
  )");
  struct Case {
    const char* what;
    const Listing* code;
    const char* entry;
    std::int64_t top;
    std::uint64_t readable, storeLimit;
    const char* pc;
    std::vector<std::int64_t> after;
    std::vector<std::pair<std::size_t, std::int64_t>> cells;  // changed cells
    std::uint64_t readableAfter;
  };
  const Case cases[] = {
      {"a loop storing at computed cells", &loop, "loop", 3, 8, 16, "done", {0}, {{1, 44}, {3, 3}, {4, 4}, {5, 5}}, 8},
      {"a loop growing the readable length", &loop, "loop", 3, 4, 16, "done", {0}, {{1, 44}, {3, 3}, {4, 4}, {5, 5}}, 6},
      {"a loop entered with a store limit of 0", &loop, "loop", 3, 8, 0, "loop", {3}, {}, 8},
      {"a loop entered with its constant cell past the readable length", &loop, "loop", 3, 1, 16, "loop", {3}, {}, 1},
      {"a load after the store that makes its cell readable", &readMerge, "start", 1, 5, 16, "end", {1, 9}, {{5, 9}}, 6},
      {"a load after the way past that store", &readMerge, "start", 0, 5, 16, "load", {0, 5}, {}, 5},
      {"a store after the way past a store, the store limit 0", &storeMerge, "start", 0, 8, 0, "second", {0, 2, 8}, {}, 8},
      {"a store after a store, the store limit 0", &storeMerge, "start", 1, 8, 0, "first", {1, 3, 9}, {}, 8},
      {"a store after the way past a store", &storeMerge, "start", 0, 8, 16, "end", {0}, {{2, 8}}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    for (std::size_t i = 0; i < 8; ++i) m.cells[i] = Value::small(40 + static_cast<std::int64_t>(i));
    std::vector<Value> cells = m.cells;
    for (const auto& [i, v] : c.cells) cells[i] = Value::small(v);
    m.readable = m.length = c.readable;
    m.storeLimit = c.storeLimit;
    m.push(Value::small(c.top));
    EXPECT_EQ(m.run(c.code->code, (*c.code)[c.entry]), (*c.code)[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, Value::small(c.after[i]).bits) << i;
    for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(m.cells[i].bits, cells[i].bits) << "cell " << i;
    EXPECT_EQ(m.readable, c.readableAfter);
  }
}

TEST(TierHeap, ACountersRangeCoversItsLoadsWithOneCheck) {
  // [] c = 0; while c != 4: cell 1 += cell c + 2; c += 1. The loop's block
  // knows c from 0 to 3: the way into the loop checks cell 5, the top of
  // its load at c + 2, once for every pass, and exits there (at the loop's
  // test, c on the stack, nothing done yet) when cell 5 is not readable.
  const Listing sum = listing(R"(
      Push 0
    Label test
      Dup
      Push 4
      Infix Minus
      If Zero done
      Dup
      Push 2
      Infix Plus
      Retrieve
      Push 1
      Retrieve
      Infix Plus
      Push 1
      Swap
      Store
      Push 1
      Infix Plus
      Jump test
    Label done
      End
  )");
  // The same loop storing c at cell c + 2: a store grows the readable
  // length, so it is not checked against a cell ahead of it.
  const Listing fill = listing(R"(
      Push 0
    Label test
      Dup
      Push 4
      Infix Minus
      If Zero done
      Dup
      Dup
      Push 2
      Infix Plus
      Swap
      Store
      Push 1
      Infix Plus
      Jump test
    Label done
      End
  )");
  struct Case {
    const char* what;
    const Listing* code;
    std::uint64_t readable;
    const char* pc;
    std::vector<std::int64_t> after;
    std::vector<std::pair<std::size_t, std::int64_t>> cells;  // changed cells
    std::uint64_t readableAfter;
  };
  const Case cases[] = {
      {"every cell of the range readable", &sum, 6, "done", {4}, {{1, 41 + 42 + 43 + 44 + 45}}, 6},
      {"the range's top cell past the readable length", &sum, 5, "test", {0}, {}, 5},
      {"only the constant cells readable", &sum, 2, "test", {0}, {}, 2},
      {"stores past the readable length", &fill, 2, "done", {4}, {{2, 0}, {3, 1}, {4, 2}, {5, 3}}, 6},
      {"stores inside the readable length", &fill, 8, "done", {4}, {{2, 0}, {3, 1}, {4, 2}, {5, 3}}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    for (std::size_t i = 0; i < 8; ++i) m.cells[i] = Value::small(40 + static_cast<std::int64_t>(i));
    std::vector<Value> cells = m.cells;
    for (const auto& [i, v] : c.cells) cells[i] = Value::small(v);
    m.readable = m.length = c.readable;
    EXPECT_EQ(m.run(c.code->code), (*c.code)[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, Value::small(c.after[i]).bits) << i;
    for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(m.cells[i].bits, cells[i].bits) << "cell " << i;
    EXPECT_EQ(m.readable, c.readableAfter);
  }
}

TEST(TierFrames, AnInsertionSortEnteredInItsShiftTakesItsCountersRangesFromItsTests) {
  // Insertion sort of cells 8 .. 11, i and j on the stack and the value
  // being placed in cell 2, entered at its shift (a[j+1] = a[j]; j -= 1)
  // from the run loop: no block of the region sets i, which only counts up
  // to 4 (its If), nor j, which every outer pass sets to i - 1. The head
  // takes i up to 3 and j from 0 to 2, which its prologue checks with
  // cell 11, the top of the loads at j + 8 and of the stores at j + 9 (and
  // exits at the head, nothing done, when one fails); the passes check
  // none of them.
  const Listing code = listing(R"(
    Label outer
      Dup
      Push 4
      Infix Minus
      If Zero done
      Dup
      Push 2
      Swap
      Push 8
      Infix Plus
      Retrieve
      Store
      Dup
      Push 1
      Infix Minus
    Label inner
      Dup
      If Negative place
      Dup
      Push 8
      Infix Plus
      Retrieve
      Push 2
      Retrieve
      Swap
      Infix Minus
      If Negative shift
    Label place
      Push 9
      Infix Plus
      Push 2
      Retrieve
      Store
      Push 1
      Infix Plus
      Jump outer
    Label shift
      Dup
      Dup
      Push 8
      Infix Plus
      Retrieve
      Swap
      Push 9
      Infix Plus
      Swap
      Store
      Push 1
      Infix Minus
      Jump inner
    Label done
      End
  )");
  struct Case {
    const char* what;
    std::int64_t i, j;
    std::uint64_t readable;
    const char* pc;
    std::vector<std::int64_t> after;
    std::vector<std::int64_t> array;  // cells 8 .. 11 after
  };
  // Cells 8 .. 11 hold 5 9 7 1, cell 2 holds 7 (a[2], being placed).
  const std::vector<std::int64_t> before = {5, 9, 7, 1};
  const Case cases[] = {
      {"inside the ranges: sorted to the end", 2, 1, 12, "done", {4}, {1, 5, 7, 9}},
      {"the heap one cell longer", 2, 1, 13, "done", {4}, {1, 5, 7, 9}},
      {"i at its bound", 4, 1, 12, "shift", {4, 1}, before},
      {"i past it", 9, 1, 12, "shift", {9, 1}, before},
      {"j past i's top less one", 2, 3, 12, "shift", {2, 3}, before},
      {"j below 0", 2, -1, 12, "shift", {2, -1}, before},
      {"the top cell past the readable length", 2, 1, 11, "shift", {2, 1}, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    for (std::size_t k = 0; k < before.size(); ++k) m.cells[8 + k] = Value::small(before[k]);
    m.cells[2] = Value::small(7);
    m.readable = m.length = c.readable;
    m.push(Value::small(c.i));
    m.push(Value::small(c.j));
    EXPECT_EQ(m.run(code.code, code["shift"]), code[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t k = 0; k < c.after.size(); ++k) EXPECT_EQ(m.stack[k].bits, Value::small(c.after[k]).bits) << k;
    for (std::size_t k = 0; k < c.array.size(); ++k) {
      EXPECT_EQ(m.cells[8 + k].bits, Value::small(c.array[k]).bits) << "cell " << 8 + k;
    }
    EXPECT_EQ(m.readable, c.readable);
  }
  // What the If that is the head's only way in leaves it, false on the way
  // in from the run loop: i or j boxed (its word inside the range, so that
  // only its tag tells), or the heap held.
  const Value boxedInRange = Value{0x3};
  const struct {
    const char* what;
    Value i, j;
    std::uint64_t storeLimit;
  } held[] = {
      {"i boxed", boxedInRange, Value::small(1), 16},
      {"j boxed", Value::small(2), boxedInRange, 16},
      {"the heap held", Value::small(2), Value::small(1), 0},
  };
  for (const auto& c : held) {
    SCOPED_TRACE(c.what);
    Machine m;
    for (std::size_t k = 0; k < before.size(); ++k) m.cells[8 + k] = Value::small(before[k]);
    m.cells[2] = Value::small(7);
    m.readable = m.length = 12;
    m.storeLimit = c.storeLimit;
    m.push(c.i);
    m.push(c.j);
    EXPECT_EQ(m.run(code.code, code["shift"]), code["shift"]);
    ASSERT_EQ(m.depth, 2u);
    EXPECT_EQ(m.stack[0].bits, c.i.bits);
    EXPECT_EQ(m.stack[1].bits, c.j.bits);
    for (std::size_t k = 0; k < before.size(); ++k) {
      EXPECT_EQ(m.cells[8 + k].bits, Value::small(before[k]).bits) << "cell " << 8 + k;
    }
  }
}

TEST(TierFrames, AReturnPointChecksTheCounterItJumpsBackWith) {
  // A subroutine counts c from 0 while c < 4; at c = 2 it calls "sub",
  // which puts cell 0 in place of c, and the return point jumps back to
  // "next", whose frame takes c from 0 to 3 (c + 1 tests no overflow). The
  // way back reads c from memory: outside that range it exits at "next".
  const Listing code = listing(R"(
      Call counting
    @end
      End
    Label counting
      Push 0
    Label test
      Dup
      Push 4
      Infix Minus
      If Negative body
      Jump out
    Label body
      Dup
      Push 2
      Infix Minus
      If Zero calling
    Label next
      Push 1
      Infix Plus
      Jump test
    Label calling
      Call sub
      Jump next
    Label out
      Discard
      Return
    Label sub
      Discard
      Push 0
      Retrieve
      Return
  )");
  struct Case {
    std::int64_t cell;
    const char* pc;
    std::vector<std::int64_t> after;
    std::size_t calls;
  };
  const Case cases[] = {
      {3, "end", {}, 0},   // back at 3: c reaches 4 and the subroutine returns
      {2, "end", {}, 0},   // back at 2: c goes on to 3, then 4
      {4, "next", {4}, 1},  // above the range: the run loop goes on at "next"
      {5, "next", {5}, 1},
      {1000, "next", {1000}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Machine m;
    m.cells[0] = Value::small(c.cell);
    EXPECT_EQ(m.run(code.code, 0), code[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, Value::small(c.after[i]).bits) << i;
    EXPECT_EQ(m.callDepth, c.calls);
  }
}

TEST(TierFrames, AReturnPointGoesIntoTheLoopWithTheCellsItKnows) {
  // A subroutine: c = 0; while c != 4: cell 2 += cell 1; at c = 1 "sub"
  // stores 100 at cell 1, and the return point stores c + k there and
  // jumps back into the loop at "next", which holds cell 1 in a register:
  // the way in from the return point's frame takes the value stored, from
  // the register that holds it.
  auto program = [](std::int64_t k) {
    return listing(R"(
      Call counting
    @end
      End
    Label counting
      Push 0
    Label test
      Dup
      Push 4
      Infix Minus
      If Zero out
      Push 2
      Push 2
      Retrieve
      Push 1
      Retrieve
      Infix Plus
      Store
      Dup
      Push 1
      Infix Minus
      If Zero calling
    Label next
      Push 1
      Infix Plus
      Jump test
    Label calling
      Call sub
      Dup
      Push )" + std::to_string(k) + R"(
      Infix Plus
      Push 1
      Swap
      Store
      Jump next
    Label out
      Discard
      Return
    Label sub
      Push 1
      Push 100
      Store
      Return
    )");
  };
  struct Case {
    std::int64_t first, k;  // cell 1 at the start, and what the return point adds to c
  };
  const Case cases[] = {{3, 5}, {3, -1}, {0, 0}, {-7, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell 1 " << c.first << " k " << c.k);
    Machine m;
    m.cells[1] = Value::small(c.first);
    // Passes 0 and 1 add the first value, passes 2 and 3 the stored one.
    const std::int64_t stored = 1 + c.k;
    const Listing code = program(c.k);
    EXPECT_EQ(m.run(code.code), code["end"]);
    EXPECT_EQ(m.depth, 0u);
    EXPECT_EQ(m.callDepth, 0u);
    EXPECT_EQ(m.cells[1].bits, Value::small(stored).bits);
    EXPECT_EQ(m.cells[2].bits, Value::small(2 * c.first + 2 * stored).bits);
  }
}

// Rounds of c = 0; while c < 4: load cell c + 2; c += 1, counted down in
// cell 0 and ended when it is 0 ("last", then "end"). Entered at "head",
// the loop's head, whose frame ("round") sets c to 0 below the head's
// base before each round; "body" loads at c + 2, "counted" counts the round.
constexpr const char* kCountedRounds = R"(
    Label round
      Push 0
    Label head
      Dup
      Push 4
      Infix Minus
      If Negative body
      Jump counted
    Label body
      Dup
      Push 2
      Infix Plus
      Retrieve
      Discard
      Push 1
      Infix Plus
      Jump head
    Label counted
      Discard
      Push 0
      Retrieve
      Dup
      If Zero last
      Push 1
      Infix Minus
      Push 0
      Swap
      Store
      Jump round
    Label last
      Discard
    @end
      End
  )";

TEST(TierFrames, ALoopHeadChecksTheCounterItsFrameStartsAtAConstant) {
  // The counted rounds, entered at the loop's head: the head takes c from 0
  // to 4, which its prologue checks (exiting at the head with the entry it
  // read), and cell 5, the top of the loads at c + 2, which it checks once
  // for every pass.
  const Listing code = listing(kCountedRounds);
  struct Case {
    std::int64_t counter;
    std::uint64_t readable;
    const char* pc;
    std::vector<std::int64_t> after;
    std::int64_t rounds;  // cell 0 after
  };
  const Case cases[] = {
      {2, 8, "end", {}, 0},   {0, 8, "end", {}, 0},     {4, 8, "end", {}, 0},     // inside the range: every round runs
      {5, 8, "head", {5}, 2}, {7, 8, "head", {7}, 2},   {-1, 8, "head", {-1}, 2}, // outside it: the prologue exits
      {2, 6, "end", {}, 0},   {2, 5, "head", {2}, 2},                             // cell 5 readable or not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.counter << " " << c.readable);
    Machine m;
    m.cells[0] = Value::small(2);
    m.readable = m.length = c.readable;
    m.push(Value::small(c.counter));
    EXPECT_EQ(m.run(code.code, code["head"]), code[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, Value::small(c.after[i]).bits) << i;
    EXPECT_EQ(m.cells[0].bits, Value::small(c.rounds).bits);
  }
}

// A loop over c from 0 to 3 that loads at r + c + 2 and r - c + 6, with r
// in cell 0 (held in a register, never stored by the loop): the way into
// the loop checks r + 2 >= 0 and r + 6 below the readable length once, and
// exits before the loop, where nothing has been done, when either fails;
// the passes check none of the loads. A loop that stores cell 0 checks each
// load, and a callee that changes cell 0 has its way back into the loop
// check again.
TEST(TierHeap, AHeldCellPlusACounterIsCheckedOnceOnTheWayIntoTheLoop) {
  // [] c = 0; while c != 4: cell 1 = c; t = cell(r + c + 2) + cell(r - c + 6);
  // cell `into` = t + cell 2; c += 1 (`into` 2: the sum; 0: r itself).
  auto loop = [](std::int64_t into) {
    return listing(R"(
      Push 0
    Label test
      Dup
      Push 4
      Infix Minus
      If Zero done
      Dup
      Push 1
      Swap
      Store
      Push 0
      Retrieve
      Push 1
      Retrieve
    @sum
      Infix Plus
    @two
      Push 2
      Infix Plus
      Retrieve
      Push 0
      Retrieve
      Push 1
      Retrieve
      Infix Minus
      Push 6
      Infix Plus
      Retrieve
      Infix Plus
      Push 2
      Retrieve
      Infix Plus
      Push )" + std::to_string(into) + R"(
      Swap
      Store
      Push 1
      Infix Plus
      Jump test
    Label done
      End
    )");
  };
  {
    struct Case {
      std::int64_t r;
      std::uint64_t readable;
    };
    // At each end of the bound, and one past it. The loop holds cells 0
    // to 2 in registers: its loads are made sure of lying past them (r + 2
    // at or above 3), and one that would reach them leaves the loop to the
    // run loop from its start.
    const Case cases[] = {{0, 8},  {1, 8},   {2, 8},  {-2, 8}, {-3, 8}, {-1, 8}, {9, 16},
                          {10, 16}, {-2, 16}, {-3, 16}, {7, 8},  {-100, 16}, {3, 16}};
    const Listing code = loop(2);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "r " << c.r << " readable " << c.readable);
      Machine m;
      for (std::size_t i = 0; i < m.cells.size(); ++i) m.cells[i] = Value::small(3 * static_cast<std::int64_t>(i) + 1);
      m.cells[0] = Value::small(c.r);
      m.readable = m.length = c.readable;
      // The loop as the run loop performs it, while every load it makes
      // lies below the readable length.
      std::vector<std::int64_t> ref(m.cells.size());
      for (std::size_t i = 0; i < ref.size(); ++i) ref[i] = static_cast<std::int64_t>(m.cells[i].bits) >> 1;
      const auto readable = static_cast<std::int64_t>(c.readable);
      bool inside = true;
      for (std::int64_t k = 0; k < 4 && inside; ++k) {
        ref[1] = k;
        const std::int64_t a = c.r + k + 2, b = c.r - k + 6;
        inside = a >= 0 && a < readable && b >= 0 && b < readable && c.r + 2 >= 3;
        if (inside) ref[2] = ref[static_cast<std::size_t>(a)] + ref[static_cast<std::size_t>(b)] + ref[2];
      }
      const std::vector<Value> before = m.cells;
      const std::uint32_t pc = m.run(code.code);
      if (inside) {
        EXPECT_EQ(pc, code["done"]);
        ASSERT_EQ(m.depth, 1u);
        EXPECT_EQ(m.stack[0].bits, Value::small(4).bits);
        for (std::size_t i = 0; i < ref.size(); ++i) EXPECT_EQ(m.cells[i].bits, Value::small(ref[i]).bits) << "cell " << i;
      } else {
        // Out before the loop: c as it was set, no cell stored.
        EXPECT_EQ(pc, code["test"]);
        ASSERT_EQ(m.depth, 1u);
        EXPECT_EQ(m.stack[0].bits, Value::small(0).bits);
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(m.cells[i].bits, before[i].bits) << "cell " << i;
      }
    }
  }
  {
    // The loop stores r (cell 0): nothing is taken at the way in, every
    // load is checked where it is. Cells 1 and 3 to 15 hold 1, cell 2
    // holds 0, r starts at 0 and becomes 1, 2, 2, 2; the last pass loads
    // cell 7, past a readable length of 7, and exits there with the stack
    // the run loop has (at the Plus that forms r + c, or at the Push 2 added
    // to it).
    const Listing code = loop(0);
    for (const std::uint64_t readable : {8u, 7u}) {
      SCOPED_TRACE(readable);
      Machine m;
      for (std::size_t i = 0; i < m.cells.size(); ++i) m.cells[i] = Value::small(1);
      m.cells[0] = Value::small(0);
      m.cells[2] = Value::small(0);
      m.readable = m.length = readable;
      const std::uint32_t pc = m.run(code.code);
      std::vector<std::int64_t> stack;
      for (std::size_t i = 0; i < m.depth; ++i) stack.push_back(static_cast<std::int64_t>(m.stack[i].bits) >> 1);
      if (readable == 8) {
        EXPECT_EQ(pc, code["done"]);
        EXPECT_EQ(stack, (std::vector<std::int64_t>{4}));
      } else if (pc == code["sum"]) {
        EXPECT_EQ(stack, (std::vector<std::int64_t>{3, 2, 3}));
      } else {
        EXPECT_EQ(pc, code["two"]);
        EXPECT_EQ(stack, (std::vector<std::int64_t>{3, 5}));
      }
      EXPECT_EQ(m.cells[0].bits, Value::small(2).bits);
      EXPECT_EQ(m.cells[1].bits, Value::small(3).bits);
    }
  }
  {
    // A subroutine: c = 0; while c != 4: cell 1 = c; cell 2 += cell(r + c +
    // 2); at c = 1 "sub" puts cell 3 in cell 0, and its return point jumps
    // back into the loop, whose way back in checks the new r for every c
    // (r + 2 past cells 0 to 2, which the loop holds, and r + 5 below the
    // readable length 8) and exits there with c when it does not hold. r
    // starts at 1.
    const Listing code = listing(R"(
        Call counting
      @end
        End
      Label counting
        Push 0
      Label test
        Dup
        Push 4
        Infix Minus
        If Zero out
        Dup
        Push 1
        Swap
        Store
        Push 0
        Retrieve
        Push 1
        Retrieve
        Infix Plus
        Push 2
        Infix Plus
        Retrieve
        Push 2
        Retrieve
        Infix Plus
        Push 2
        Swap
        Store
        Dup
        Push 1
        Infix Minus
        If Zero calling
      Label next
        Push 1
        Infix Plus
        Jump test
      Label calling
        Call sub
        Jump next
      Label sub
        Push 0
        Push 3
        Retrieve
        Store
        Return
      Label out
        Discard
        Return
    )");
    for (const std::int64_t r : {0, 1, 2, 3, -2, -3, 1000}) {
      SCOPED_TRACE(r);
      Machine m;
      for (std::size_t i = 0; i < m.cells.size(); ++i) m.cells[i] = Value::small(static_cast<std::int64_t>(i));
      m.cells[0] = Value::small(1);
      m.cells[3] = Value::small(r);
      std::vector<std::int64_t> ref(m.cells.size());
      for (std::size_t i = 0; i < ref.size(); ++i) ref[i] = static_cast<std::int64_t>(m.cells[i].bits) >> 1;
      const bool inside = r + 2 >= 3 && r + 5 < static_cast<std::int64_t>(m.readable);
      for (std::int64_t k = 0; k < 4; ++k) {
        if (k == 2 && !inside) break;
        ref[1] = k;
        ref[2] += ref[static_cast<std::size_t>(ref[0] + k + 2)];
        if (k == 1) ref[0] = ref[3];
      }
      const std::uint32_t pc = m.run(code.code);
      // Back at the End, or out at the way back in, with c and the
      // subroutine's return on the call stack.
      EXPECT_EQ(pc, code[inside ? "end" : "next"]);
      ASSERT_EQ(m.depth, inside ? 0u : 1u);
      if (!inside) {
        EXPECT_EQ(m.stack[0].bits, Value::small(1).bits);
      }
      EXPECT_EQ(m.callDepth, inside ? 0u : 1u);
      for (std::size_t i = 0; i < ref.size(); ++i) EXPECT_EQ(m.cells[i].bits, Value::small(ref[i]).bits) << "cell " << i;
    }
  }
}

TEST(TierHeap, ASumOfTwoEntriesAsAnAddressLeavesTheRangeOnlyThroughAnExit) {
  // [a b]: b is bounded first (b mod 16, b / 2, or left as it is), then
  // Plus (or Minus); Push k; Plus; Retrieve; End, or without the Push k;
  // Plus. The run either loads the cell at the sum plus k and goes on to the
  // End, or exits at one of the instructions with the stack the run loop
  // has there; a sum outside the small range never reaches a cell.
  __extension__ typedef __int128 Wide;
  const std::int64_t kMax = Value::kSmallMax, kMin = Value::kSmallMin;
  const std::pair<std::int64_t, std::int64_t> operands[] = {
      {2, 3},        {5, -3},       {-5, 7},       {0, 7},          {7, 0},          {kMax, 1},     {kMax, 0},
      {kMin, -1},    {kMin, 1},     {kMin, 0},     {kMax, kMin},    {kMax, kMax},    {kMin, kMin},  {1LL << 61, 1LL << 61},
      {kMax - 2, -kMax}, {kMin + 3, kMin + 1}, {kMax, -5},    {kMin, 5},     {kMax, 31},      {kMin, -31}};
  struct Bound {
    const char* what;
    std::int64_t divisor;  // 0: none
    bool modulo;
  };
  const Bound bounds[] = {{"b as it is", 0, false}, {"b mod 16", 16, true}, {"b / 2", 2, false}};
  auto floorDiv = [](Wide x, Wide d) { return x / d - ((x % d != 0 && (x < 0) != (d < 0)) ? 1 : 0); };
  for (const Bound& bound : bounds) {
    for (const Opcode o : {Opcode::Plus, Opcode::Minus}) {
      for (const std::int64_t k : {0, 3, -3, 100}) {
        for (const auto& [a, b0] : operands) {
          SCOPED_TRACE(testing::Message() << bound.what << (o == Opcode::Plus ? " plus " : " minus ") << a << " "
                                          << b0 << " " << k);
          std::string text;
          if (bound.divisor != 0) {
            text = "Push " + std::to_string(bound.divisor) +
             "\n@bound\n" + (bound.modulo ? "Infix Modulo\n" : "Infix Divide\n");
          }
          text += "@sum\n" + std::string(info(o).text) + "\n";
          if (k != 0) text += "Push " + std::to_string(k) + "\n@offset\nInfix Plus\n";
          const Listing code = listing(text + "@load\nRetrieve\n@end\nEnd\n");
          const std::uint32_t sumAt = code["sum"], end = code["end"];
          Wide b = b0;
          if (bound.divisor != 0) {
            const Wide q = floorDiv(b0, bound.divisor);
            b = bound.modulo ? Wide{b0} - q * bound.divisor : q;
          }
          Machine m;
          for (std::size_t i = 0; i < m.cells.size(); ++i) {
            m.cells[i] = Value::small(40 + static_cast<std::int64_t>(i));
          }
          m.push(Value::small(a));
          m.push(Value::small(b0));
          const std::uint32_t pc = m.run(code.code);
          const Wide sum = o == Opcode::Plus ? Wide{a} + b : Wide{a} - b;
          const Wide address = sum + k;
          if (pc == end) {
            ASSERT_TRUE(address >= 0 && address < static_cast<Wide>(m.readable)) << "loaded past the readable cells";
            ASSERT_EQ(m.depth, 1u);
            EXPECT_EQ(m.stack[0].bits, Value::small(40 + static_cast<std::int64_t>(address)).bits);
            continue;
          }
          // An exit: the stack as it is at that instruction.
          std::vector<Wide> expected;
          if (pc < sumAt) {
            expected = {a, b0};
            if (bound.divisor != 0 && pc == code["bound"]) expected.push_back(bound.divisor);
          } else if (pc == sumAt) {
            expected = {a, b};
          } else if (pc == code["load"]) {
            expected = {address};
          } else {
            expected = {sum};
            if (k != 0 && pc == code["offset"]) expected.push_back(k);
          }
          ASSERT_EQ(m.depth, expected.size()) << "at " << pc;
          for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_TRUE(expected[i] >= kMin && expected[i] <= kMax) << "went past a large value at " << pc;
            EXPECT_EQ(m.stack[i].bits, Value::small(static_cast<std::int64_t>(expected[i])).bits) << i << " at " << pc;
          }
        }
      }
    }
  }
}

TEST(TierStack, TooFewEntriesOrNoRoomExitsAtTheBlockStart) {
  {
    // Dup; Plus needs one entry and has none: the run loop reports it.
    Machine m;
    const Listing code = listing("Push 0\nDiscard\n@dup\nDup\nEnd\n");
    EXPECT_EQ(m.run(code.code, code["dup"]), code["dup"]);
    EXPECT_EQ(m.depth, 0u);
  }
  {
    // Three pushes with room for two: the run loop grows the stack.
    Machine m;
    m.stack.resize(2);
    EXPECT_EQ(m.run(listing("Push 1\nPush 2\nPush 3\nEnd\n").code), 0u);
    EXPECT_EQ(m.depth, 0u);
  }
  {
    // A block past an If that pushes more than its frame's way in asks room
    // for checks the rest at its start: with room for one entry less, the
    // run loop gets it there, as the If left it.
    std::string pushes;
    for (int k = 0; k < 300; ++k) pushes += "Push 1\n";
    const Listing code = listing("Dup\nIf Zero many\nEnd\nLabel many\n" + pushes + "End\n");
    for (const std::size_t room : {300u, 299u}) {
      SCOPED_TRACE(room);
      Machine m;
      m.stack.resize(1 + room);
      m.push(Value::small(0));
      EXPECT_EQ(m.run(code.code), room == 300 ? code["many"] + 300 : code["many"]);
      EXPECT_EQ(m.depth, room == 300 ? 301u : 1u);
    }
  }
  {
    // A boxed entry read from the stack is handed back as it was when the
    // instruction that needs it small is not performed.
    Machine m;
    m.push(Value{0x2001});
    m.push(Value::small(4));
    const Listing code = listing("Swap\n@dup\nDup\nEnd\n");
    EXPECT_EQ(m.run(code.code), code["dup"]);
    ASSERT_EQ(m.depth, 2u);
    EXPECT_EQ(m.stack[0].bits, Value::small(4).bits);
    EXPECT_EQ(m.stack[1].bits, 0x2001u);
  }
}

// A block that only an If enters (running on from it, or branching to it)
// starts with the entries that the If wrote back still in registers (tested
// or not) and the cells it knew; whatever it does or exits at, the stack is
// the run loop's.
TEST(TierStack, TheBlockAfterAnIfTakesOverItsEntries) {
  const Value boxed = Value{0x2001};
  const Value big = Value::small(Value::kSmallMax);
  auto s = [](std::int64_t v) { return Value::small(v); };
  struct Case {
    const char* what;
    std::vector<Value> stack;  // bottom first
    const Listing* code;
    const char* pc;
    std::vector<Value> after;
  };
  const Listing addAfterTest = listing("Dup\nIf Zero zero\n@plus\nInfix Plus\n@end\nEnd\nLabel zero\nEnd\n");
  const Listing addTwice =
      listing("Dup\nIf Zero zero\nInfix Plus\n@second\nInfix Plus\n@end\nEnd\nLabel zero\nEnd\n");
  const Listing untestedBelow = listing("Swap\nIf Zero zero\n@dup\nDup\nInfix Plus\n@end\nEnd\nLabel zero\nEnd\n");
  const Listing knownCell = listing(R"(
      Push 3
      Retrieve
      Dup
      If Negative negative
      Push 3
      Retrieve
      Infix Plus
    @end
      End
    Label negative
      End
  )");
  // Minus and If compared.
  const Listing afterCompare = listing(R"(
      Dup
      Push 5
      Infix Minus
      If Zero five
      Push 1
    @plus
      Infix Plus
    @end
      End
    Label five
      End
  )");
  // The If's way on runs on into its target.
  const Listing intoATarget = listing("Dup\nIf Zero target\nLabel target\nPush 1\nInfix Plus\n@end\nEnd\n");
  const Listing addAtTarget = listing("Dup\nIf Negative add\n@end\nEnd\nLabel add\nInfix Plus\n@done\nEnd\n");
  // [x y]: y is stored in cell 7, 1 in cells 0 to 5 (the most cells held
  // in registers between blocks: cell 7 is not), seven entries pushed;
  // the If's way on takes six of them over and the seventh from memory,
  // where the If stored it over y's old place; cell 7 is read back there.
  std::string cellOverAnEntryText = "Push 7\nSwap\nStore\n";
  for (int k = 0; k <= 5; ++k) cellOverAnEntryText += "Push " + std::to_string(k) + "\nPush 1\nStore\n";
  for (int k = 11; k <= 17; ++k) cellOverAnEntryText += "Push " + std::to_string(k) + "\n";
  cellOverAnEntryText += "Push 7\nRetrieve\nIf Zero zero\n";
  for (int k = 0; k < 7; ++k) cellOverAnEntryText += "Discard\n";
  cellOverAnEntryText += "Push 7\nRetrieve\n@end\nEnd\nLabel zero\nEnd\n";
  const Listing cellOverAnEntry = listing(cellOverAnEntryText);
  const Value least = Value::small(Value::kSmallMin);
  const Case cases[] = {
      {"a known cell read back where the If stored another entry", {s(5), s(6)}, &cellOverAnEntry, "end",
       {s(5), s(6)}},
      {"an entry taken over by the If's target", {s(4), s(-3)}, &addAtTarget, "done", {s(1)}},
      {"the If does not branch to it", {s(4), s(3)}, &addAtTarget, "end", {s(4), s(3)}},
      {"an overflow at the If's target", {least, s(-1)}, &addAtTarget, "add", {least, s(-1)}},
      {"a boxed entry at the If's target", {boxed, s(-1)}, &addAtTarget, "add", {boxed, s(-1)}},
      {"an added entry taken over", {s(4), s(3)}, &addAfterTest, "end", {s(7)}},
      {"the If branches", {s(4), s(0)}, &addAfterTest, "zero", {s(4), s(0)}},
      {"an overflow exits with both entries", {big, s(1)}, &addAfterTest, "plus", {big, s(1)}},
      {"a boxed entry under the taken one", {boxed, s(1)}, &addAfterTest, "plus", {boxed, s(1)}},
      {"entries taken over and read", {s(10), s(4), s(3)}, &addTwice, "end", {s(17)}},
      {"an overflow at the second Plus", {big, s(-1), s(2)}, &addTwice, "second", {big, s(1)}},
      {"an untested entry is tested", {s(1), s(6)}, &untestedBelow, "end", {s(12)}},
      {"an untested boxed entry exits", {s(1), boxed}, &untestedBelow, "dup", {boxed}},
      {"a known cell taken over", {}, &knownCell, "end", {s(84)}},
      {"after a compare", {s(8)}, &afterCompare, "end", {s(9)}},
      {"a compare that branches", {s(5)}, &afterCompare, "five", {s(5)}},
      {"an overflow after a compare", {big}, &afterCompare, "plus", {big, s(1)}},
      {"running on into a target", {s(2)}, &intoATarget, "end", {s(3)}},
      {"jumping to the target", {s(0)}, &intoATarget, "end", {s(1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.cells[3] = Value::small(42);
    for (const Value v : c.stack) m.push(v);
    EXPECT_EQ(m.run(c.code->code), (*c.code)[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
  }
}

// Loops whose entries stay in registers from pass to pass (a frame's
// windows): every way out of them, early or late, hands back the stack
// that the run loop would have there.
TEST(TierFrames, LoopsKeepTheirEntriesInRegistersAndExitExactly) {
  const Value boxed = Value{0x2001};
  auto s = [](std::int64_t v) { return Value::small(v); };
  // [a n]: a += 2 and n -= 1 until n is 0; then past the loop a block at
  // another depth that reads four entries below its start.
  const Listing counters = listing(R"(
    Label loop
      Swap
      Push 2
    @plus
      Infix Plus
      Swap
      Push 1
      Infix Minus
      Dup
      If Zero counted
      Jump loop
    Label counted
      Push 1
      Jump sums
    Label sums
      Infix Plus
      Infix Plus
    @third
      Infix Plus
    @end
      End
  )");
  // [x y n]: n goes through cell 0 while x and y change places (a cycle
  // of the window's registers at the back edge), until n is 0.
  const Listing swapping = listing(R"(
    Label loop
      Push 0
      Swap
      Store
      Swap
      Push 0
      Retrieve
      Push 1
      Infix Minus
      Dup
      If Zero done
      Jump loop
    Label done
      End
  )");
  // [n]: cell 0 += cell n until n is 0.
  const Listing sumCells = listing(R"(
    Label loop
      Dup
    @read
      Retrieve
      Push 0
      Retrieve
      Infix Plus
      Push 0
      Swap
      Store
      Push 1
      Infix Minus
      Dup
      If Zero done
      Jump loop
    Label done
      End
  )");
  // [w x]: "join" is reached with x taken (x = 0) and with 7 pushed on it:
  // two depths, so it starts a frame of its own.
  const Listing join = listing(R"(
    @start
      Dup
      If Zero join
      Push 7
    Label join
      Infix Plus
    @end
      End
  )");
  // [x y]: y is stored in cell 3 (known to hold the register y is in),
  // then x and y change places before an If, whose way on reads cell 3.
  const Listing storedEntry = listing(R"(
    Label loop
      Dup
      Push 3
      Swap
      Store
      Swap
      Dup
      If Zero zero
      Push 3
      Retrieve
    @end
      End
    Label zero
      End
  )");
  const std::int64_t start = Value::kSmallMax - 2 * 4999 - 1;
  struct Case {
    const char* what;
    std::vector<Value> stack;  // bottom first
    const Listing* code;
    const char* entry;
    const char* pc;
    std::vector<Value> after;
    std::int64_t cell0;
  };
  const Case cases[] = {
      {"a loop to its end, then too few entries past it", {s(1), s(3)}, &counters, "loop", "sums", {s(7), s(0), s(1)}, 0},
      {"a loop to its end, and the block past it", {s(100), s(1), s(3)}, &counters, "loop", "end", {s(108)}, 0},
      {"an overflow on the 5000th pass", {s(start), s(10000)}, &counters, "loop", "plus",
       {s(10000 - 4999), s(Value::kSmallMax - 1), s(2)}, 0},
      // The loop's prologue makes sure of what its back edge knows: the
      // run is handed back at the head, before anything is done.
      {"a boxed entry that the back edge knows to be small", {boxed, s(3)}, &counters, "loop", "loop", {boxed, s(3)}, 0},
      {"a boxed entry below the loop's entries", {boxed, s(1), s(2)}, &counters, "loop", "third", {boxed, s(6)}, 0},
      {"a cycle at the back edge, an odd count", {s(7), s(9), s(3)}, &swapping, "loop", "done", {s(9), s(7), s(0)}, 1},
      {"a cycle at the back edge, an even count", {s(7), s(9), s(4)}, &swapping, "loop", "done", {s(7), s(9), s(0)}, 1},
      {"boxed entries carried round the cycle", {boxed, s(9), s(3)}, &swapping, "loop", "done", {s(9), boxed, s(0)}, 1},
      {"cells summed to the end", {s(5)}, &sumCells, "loop", "done", {s(0)}, 15},
      {"a boxed cell reached on the third pass", {s(5)}, &sumCells, "loop", "read", {s(3), s(3)}, 9},
      {"a cell known to hold a window entry that the back edge moves", {s(5), s(9)}, &storedEntry, "loop", "end",
       {s(9), s(5), s(9)}, 0},
      {"a join at two depths, the If taken", {s(4), s(0)}, &join, "start", "end", {s(4)}, 0},
      {"a join at two depths, the If not taken", {s(4), s(3)}, &join, "start", "end", {s(4), s(10)}, 0},
      {"a join at two depths with too few entries", {s(0)}, &join, "start", "join", {s(0)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    for (std::int64_t k = 1; k < 8; ++k) m.cells[static_cast<std::size_t>(k)] = Value::small(k);
    if (std::string(c.what).find("boxed cell") != std::string::npos) m.cells[3] = boxed;
    for (const Value v : c.stack) m.push(v);
    EXPECT_EQ(m.run(c.code->code, (*c.code)[c.entry]), (*c.code)[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
    EXPECT_EQ(m.cells[0].bits, Value::small(c.cell0).bits);
  }
}

// A block that two frames reach keeps the frame whose loop it is in; the
// other enters it through its side entry, which checks what the block's
// frame takes as known there (its stack bounds, its window's entries
// small, the cells it holds in registers readable and small) or exits at
// the block's start with the stack the run loop would have.
TEST(TierFrames, ABlockEnteredFromAnotherFrameChecksWhatItsFrameKnows) {
  const Value boxed = Value{0x2001};
  auto s = [](std::int64_t v) { return Value::small(v); };
  // [x]: L, called first (its frame takes the loop), counts n = 3 down;
  // while n >= 2 each pass calls S, whose return point jumps to "next", a
  // block of L's frame at depth 1 that the block at "last" runs on into
  // after reading and storing cell 0 (so cell 0 is held in a register at
  // "next", the store limit is known not to be 0 there, and n is known
  // small); "next" stores cell 0 again. With `computed`, the block at
  // "last" reads cell 0 and stores at the address it holds instead:
  // "next" holds no cell in a register but knows cell 0 to be readable.
  // On the loop, the way from L's first block into it (at "head") makes
  // sure of what its passes know of the heap (cell 0 small and readable,
  // the store limit not 0) and exits there when that does not hold, before
  // "next" is reached. Ending at "back" instead of going round
  // (`loop` false), the same code has no loop: "next" is reached through
  // its side entry, which makes sure of it.
  auto program = [](bool computed, bool loop, const std::string& callee) {
    return listing(R"(
      Call counting
      End
    Label counting
      Push 3
    Label head
      Dup
      If Zero out
      Dup
      Push 2
      Infix Minus
      If Negative last
      Call sub
      Jump next
    Label last
    )" + std::string(computed ? "Push 0\nRetrieve\nDup\nStore\n" : "Push 0\nPush 0\nRetrieve\nStore\n") + R"(
    Label next
      Push 0
      Push 0
      Retrieve
      Store
      Push 1
      Infix Minus
    @back
    )" + (loop ? "Jump head" : "End") + R"(
    Label out
      Discard
    @done
      End
    Label sub
    )" + callee);
  };
  const Listing returns = program(false, true, "Return");
  const Listing once = program(false, false, "Return");
  const Listing computed = program(true, true, "Return");
  const Listing onceComputed = program(true, false, "Return");
  const Listing swapping = program(false, true, "Swap\nReturn");
  const Listing twoFewer = program(false, true, "Discard\nDiscard\nReturn");
  const Listing oneMore = program(false, true, "Push 1\nReturn");
  const Listing oneFewer = program(false, true, "Discard\nReturn");
  struct Case {
    const char* what;
    std::vector<Value> stack;  // bottom first
    const Listing* code;
    Value cell0;
    std::uint64_t readable;
    const char* pc;
    std::vector<Value> after;
  };
  const Case cases[] = {
      {"the loop to its end", {s(5)}, &returns, s(0), 8, "done", {s(5)}},
      {"a boxed cell held in a register", {s(5)}, &once, boxed, 8, "next", {s(5), s(3)}},
      {"a held cell past the readable length", {s(5)}, &once, s(0), 0, "next", {s(5), s(3)}},
      {"the loop to its end, a store at a computed address before next", {s(5)}, &computed, s(0), 8, "done", {s(5)}},
      {"a cell known readable past the readable length", {s(5)}, &onceComputed, s(0), 0, "next", {s(5), s(3)}},
      {"a boxed window entry", {boxed}, &swapping, s(0), 8, "next", {s(3), boxed}},
      {"a held heap (the store limit 0)", {s(5)}, &once, s(0), 8, "next", {s(5), s(3)}},
      {"on the loop, a boxed cell held in a register", {s(5)}, &returns, boxed, 8, "head", {s(5), s(3)}},
      {"on the loop, a held cell past the readable length", {s(5)}, &returns, s(0), 0, "head", {s(5), s(3)}},
      {"on the loop, a cell known readable past the readable length", {s(5)}, &computed, s(0), 0, "head", {s(5), s(3)}},
      {"on the loop, a held heap (the store limit 0)", {s(5)}, &returns, s(0), 8, "head", {s(5), s(3)}},
      {"no loop, to its end", {s(5)}, &once, s(0), 8, "back", {s(5), s(2)}},
      {"too few entries", {s(9), s(5)}, &twoFewer, s(0), 8, "next", {s(9)}},
      {"an entry more: the block's base moves with the real top", {s(5)}, &oneMore, s(0), 8, "done", {s(5), s(3)}},
      {"an entry fewer", {s(2)}, &oneFewer, s(0), 8, "done", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.cells[0] = c.cell0;
    m.readable = m.length = c.readable;
    if (std::string(c.what).find("store limit") != std::string::npos) m.storeLimit = 0;
    for (const Value v : c.stack) m.push(v);
    // An entry of the first case's stack lies below the base.
    if (std::string(c.what) == "too few entries") m.floor = 1;
    EXPECT_EQ(m.run(c.code->code), (*c.code)[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
    EXPECT_EQ(m.callDepth, 1u);  // L's call
    EXPECT_EQ(m.cells[0].bits, c.cell0.bits);
  }
}

TEST(TierCalls, CallAndReturnUseTheCallStack) {
  const Listing code = listing(R"(
    @call
      Call callee
      Push 7
    @end
      End
    Label callee
      Push 1
      Return
  )");
  Machine m;
  // Call, Push 1, Return, Push 7, End.
  EXPECT_EQ(m.run(code.code), code["end"]);
  ASSERT_EQ(m.depth, 2u);
  EXPECT_EQ(m.stack[0].bits, Value::small(1).bits);
  EXPECT_EQ(m.stack[1].bits, Value::small(7).bits);
  EXPECT_EQ(m.callDepth, 0u);

  // A full call stack: the run loop grows it.
  Machine full;
  full.callDepth = full.calls.size();
  EXPECT_EQ(full.run(code.code), code["call"]);
  EXPECT_EQ(full.callDepth, full.calls.size());

  // A Return with no call in progress: the run loop reports it.
  Machine empty;
  EXPECT_EQ(empty.run(listing("Return").code), 0u);

  // A callee that takes an entry its return point needs: the Return knows
  // the room above but not the entries below, which the return point's
  // prologue checks. An entry lies below the stack's base.
  Machine taken;
  taken.push(Value::small(9));
  taken.floor = 1;
  taken.push(Value::small(2));
  taken.push(Value::small(3));
  const Listing taking = listing(R"(
      Call callee
    @plus
      Infix Plus
      End
    Label callee
      Discard
      Return
  )");
  EXPECT_EQ(taken.run(taking.code), taking["plus"]);
  ASSERT_EQ(taken.depth, 2u);
  EXPECT_EQ(taken.stack[1].bits, Value::small(2).bits);
  EXPECT_EQ(taken.callDepth, 0u);

  // A Return to a position outside the region goes on there.
  Machine outside;
  outside.calls[0] = 40;
  outside.callDepth = 1;
  EXPECT_EQ(outside.run(listing("Return").code), 40u);
  EXPECT_EQ(outside.callDepth, 0u);
}

// Cells at constant addresses stay known in registers from pass to pass
// of a loop; a store at a computed address forgets them, and whatever a
// loop leaves or exits at, the heap is the run loop's.
TEST(TierFrames, CellsStayKnownFromPassToPass) {
  const Value boxed = Value{0x2001};
  // [n]: cell 1 += cell 2, then cell 2 = n stored at an address computed
  // on the stack (n - n + 2) when `computed`, and n -= 1 until it is 0.
  auto loop = [](const std::string& cell2) {
    return listing(R"(
      Label loop
        Push 1
        Push 1
        Retrieve
        Push 2
        Retrieve
        Infix Plus
        Store
    )" + cell2 + R"(
        Push 1
        Infix Minus
        Dup
        If Zero done
        Jump loop
      Label done
        End
    )");
  };
  const Listing computed = loop("Dup\nDup\nDup\nInfix Minus\nPush 2\nInfix Plus\nSwap\nStore\n");
  // The same with cell 2 left alone.
  const Listing constant = loop("");
  struct Case {
    const char* what;
    const Listing* code;
    std::int64_t n;
    std::uint64_t readable;
    bool boxedCell;
    const char* pc;
    std::vector<Value> after;
    std::int64_t cell1, cell2;
  };
  const Case cases[] = {
      {"a cell read on every pass", &constant, 3, 8, false, "done", {Value::small(0)}, 300, 100},
      {"a cell stored at a computed address", &computed, 3, 8, false, "done", {Value::small(0)}, 105, 1},
      // The loop's prologue reads the cells its passes know into their
      // registers, and hands the run back at the head when it cannot.
      {"a boxed cell on the first pass", &constant, 3, 8, true, "loop", {Value::small(3)}, 0, -1},
      {"a cell past the readable length", &constant, 3, 2, false, "loop", {Value::small(3)}, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.readable = m.length = c.readable;
    m.cells[1] = Value::small(0);
    m.cells[2] = c.boxedCell ? boxed : Value::small(100);
    m.push(Value::small(c.n));
    EXPECT_EQ(m.run(c.code->code, (*c.code)["loop"]), (*c.code)[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
    EXPECT_EQ(m.cells[1].bits, Value::small(c.cell1).bits);
    EXPECT_EQ(m.cells[2].bits, (c.cell2 < 0 ? boxed : Value::small(c.cell2)).bits);
  }
}

// While a pending retrieval holds the heap (a store limit of 0), no store
// is made by compiled code: a block that every way into has stored knows
// the limit is not 0, one that some way in has not stored checks, and a
// loop whose passes store checks at its head.
TEST(TierFrames, TheStoreLimitIsKnownOnlyWhereEveryWayInStored) {
  // [x]: "join" is reached with and without the store at "first",
  // knowing cell 2 either way.
  const Listing join = listing(R"(
    @start
      Push 2
      Retrieve
      Discard
      If Zero join
      Push 1
      Push 7
    @first
      Store
    Label join
      Push 2
      Push 9
    @second
      Store
    @done
      End
  )");
  // [n]: cell 1 = n on every pass, n -= 1 until 0.
  const Listing loop = listing(R"(
    Label start
      Dup
      Push 1
      Swap
      Store
      Push 1
      Infix Minus
      Dup
      If Zero done
      Jump start
    Label done
      End
  )");
  auto s = [](std::int64_t v) { return Value::small(v); };
  struct Case {
    const char* what;
    const Listing* code;
    std::int64_t x;
    std::uint64_t storeLimit;
    const char* pc;
    std::vector<Value> after;
    std::int64_t cell1, cell2;
  };
  const Case cases[] = {
      {"the join reached without a store", &join, 0, 0, "second", {s(2), s(9)}, 41, 42},
      {"the join reached after a store", &join, 1, 0, "first", {s(1), s(7)}, 41, 42},
      {"the join with room to store", &join, 0, 16, "done", {}, 41, 9},
      {"both stores with room", &join, 1, 16, "done", {}, 7, 9},
      {"a loop entered while the heap is held", &loop, 3, 0, "start", {s(3)}, 41, 42},
      {"a loop with room to store", &loop, 3, 16, "done", {s(0)}, 1, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    for (std::size_t i = 0; i < 8; ++i) m.cells[i] = Value::small(40 + static_cast<std::int64_t>(i));
    m.storeLimit = c.storeLimit;
    m.push(s(c.x));
    EXPECT_EQ(m.run(c.code->code, (*c.code)["start"]), (*c.code)[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
    EXPECT_EQ(m.cells[1].bits, s(c.cell1).bits);
    EXPECT_EQ(m.cells[2].bits, s(c.cell2).bits);
  }
}

// A loop inside a frame (its label not a head: the frame's head is the
// block before it) is entered from that block, which makes sure of what
// the loop's passes know of the heap: the store limit not 0, the cells the
// passes store and read below the readable length and small, read into
// their registers. A pass then tests none of it, and the run is handed
// back at the loop's start, before its first pass, when any of it does
// not hold.
TEST(TierFrames, AWayIntoALoopMakesSureOfWhatItsPassesKnow) {
  auto s = [](std::int64_t v) { return Value::small(v); };
  const Value boxed = Value{0x2001};
  // []: n = cell 0; while n != 0: cell 1 = n, cell 2 += 1, n -= 1.
  const Listing code = listing(R"(
      Push 0
      Retrieve
    Label loop
      Dup
      If Zero done
      Dup
      Push 1
      Swap
    @store
      Store
      Push 2
      Push 2
    @retrieve
      Retrieve
      Push 1
      Infix Plus
      Store
      Push 1
      Infix Minus
      Jump loop
    Label done
      End
  )");
  struct Case {
    const char* what;
    std::int64_t n;
    Value cell1, cell2;
    std::uint64_t readable, storeLimit;
    const char* pc;
    std::vector<Value> after;
    Value cell1After, cell2After;
  };
  const Case cases[] = {
      {"every pass", 3, s(7), s(10), 8, 16, "done", {s(0)}, s(1), s(13)},
      {"no pass", 0, s(7), s(10), 8, 16, "done", {s(0)}, s(7), s(10)},
      // Each of these would be found at the first pass's "store" or
      // "retrieve": the way in finds it first.
      {"the stored cell boxed", 3, boxed, s(10), 8, 16, "loop", {s(3)}, boxed, s(10)},
      {"the read cell boxed", 3, s(7), boxed, 8, 16, "loop", {s(3)}, s(7), boxed},
      {"the read cell past the readable length", 3, s(7), s(10), 2, 16, "loop", {s(3)}, s(7), s(10)},
      {"the stored cell past the readable length", 3, s(7), s(10), 1, 16, "loop", {s(3)}, s(7), s(10)},
      {"the heap held (the store limit 0)", 3, s(7), s(10), 8, 0, "loop", {s(3)}, s(7), s(10)},
      {"no pass, the heap held", 0, s(7), s(10), 8, 0, "loop", {s(0)}, s(7), s(10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.cells[0] = s(c.n);
    m.cells[1] = c.cell1;
    m.cells[2] = c.cell2;
    m.readable = m.length = c.readable;
    m.storeLimit = c.storeLimit;
    EXPECT_EQ(m.run(code.code), code[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
    EXPECT_EQ(m.cells[1].bits, c.cell1After.bits);
    EXPECT_EQ(m.cells[2].bits, c.cell2After.bits);
    EXPECT_EQ(m.readable, c.readable);
  }
}

// A loop head that an outer loop comes back to from a block before it
// keeps what its own passes know (here six cells, as many as are held in
// registers): the outer loop's way back, which reads and writes two cells
// of its own, makes sure of the others before it goes in again, as the
// head's prologue does on the way in from the run loop.
TEST(TierFrames, ALoopHeadThatAnOuterLoopComesBackToKeepsWhatItsPassesKnow) {
  auto s = [](std::int64_t v) { return Value::small(v); };
  const Value boxed = Value{0x2001};
  // [k]: H: cell 7 = cell 2 + ... + cell 7, k -= 1 until 0; then cell 0 -=
  // 1, and unless it is 0, cell 1 += 1 and H again with k = 2.
  const Listing code = listing(R"(
    Label outer
      Push 1
      Push 1
      Retrieve
      Push 1
      Infix Plus
      Store
      Push 2
    Label sum       # H
      Push 7
      Push 2
      Retrieve
      Push 3
      Retrieve
      Infix Plus
      Push 4
      Retrieve
      Infix Plus
      Push 5
      Retrieve
      Infix Plus
      Push 6
      Retrieve
      Infix Plus
      Push 7
      Retrieve
      Infix Plus
      Store
      Push 1
      Infix Minus
      Dup
      If Zero summed
      Jump sum
    Label summed
      Discard
      Push 0
      Retrieve
      Push 1
      Infix Minus
      Dup
      Push 0
      Swap
      Store
      If Zero done
      Jump outer
    Label done
      End
  )");
  // Entered at "outer" instead, the outer loop's head is the frame's head
  // and H a loop inside its frame, whose way in from the block at "outer"
  // makes sure of the six cells that H's passes use, not of the lowest six
  // known (the head at "outer" makes sure of those that its own passes
  // know, cell 6 among them and the readable length past cell 7, cell 7
  // itself not).
  struct Case {
    const char* what;
    const char* entry;
    std::int64_t outer;   // cell 0
    std::size_t boxedAt;  // a cell boxed at the start (0: none)
    std::uint64_t readable;
    const char* pc;  // "done" at the end, else before H's first pass or at the entry
  };
  const Case cases[] = {
      {"one outer pass", "sum", 1, 0, 8, "done"},
      {"three outer passes", "sum", 3, 0, 8, "done"},
      {"cell 7 boxed", "sum", 3, 7, 8, "sum"},
      {"cell 6 boxed", "sum", 3, 6, 8, "sum"},
      {"cell 2 boxed", "sum", 3, 2, 8, "sum"},
      {"cell 7 past the readable length", "sum", 3, 0, 7, "sum"},
      {"from the outer loop, three passes", "outer", 3, 0, 8, "done"},
      {"from the outer loop, cell 7 boxed", "outer", 3, 7, 8, "sum"},
      {"from the outer loop, cell 6 boxed", "outer", 3, 6, 8, "outer"},
      {"from the outer loop, cell 7 past the readable length", "outer", 3, 0, 7, "outer"},
  };
  const std::uint32_t head = code["sum"], outerHead = code["outer"], done = code["done"];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t entry = code[c.entry], pc = code[c.pc];
    Machine m;
    m.cells[0] = s(c.outer);
    m.cells[1] = s(0);
    for (std::size_t k = 2; k <= 7; ++k) m.cells[k] = s(static_cast<std::int64_t>(k));
    if (c.boxedAt != 0) m.cells[c.boxedAt] = boxed;
    m.readable = m.length = c.readable;
    if (entry == head) m.push(s(2));
    // What the run loop makes of it: the block at "outer" runs before H.
    std::vector<Value> expected(m.cells.begin(), m.cells.begin() + 8);
    auto integer = [](Value v) { return static_cast<std::int64_t>(v.bits) >> 1; };
    if (entry == outerHead && pc != outerHead) expected[1] = s(1);
    if (pc == done) {
      for (std::int64_t outer = c.outer; outer > 0; --outer) {
        for (int k = 0; k < 2; ++k) {
          std::int64_t sum = 0;
          for (std::size_t i = 2; i <= 7; ++i) sum += integer(expected[i]);
          expected[7] = s(sum);
        }
        expected[0] = s(outer - 1);
        if (outer > 1) expected[1] = s(integer(expected[1]) + 1);
      }
    }
    EXPECT_EQ(m.run(code.code, entry), pc);
    ASSERT_EQ(m.depth, pc == head ? 1u : 0u);
    if (pc == head) {
      EXPECT_EQ(m.stack[0].bits, s(2).bits);
    }
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(m.cells[i].bits, expected[i].bits) << i;
  }
}

// An outer loop's head that an inner loop's exit goes back to keeps the
// cells that both ways back hold (the inner loop stores at a computed
// address above them): its prologue makes sure of cell 0, and a boxed cell
// 0 exits there, before anything runs.
TEST(TierFrames, AnOuterHeadKeepsTheCellsAnInnerLoopsExitHolds) {
  auto s = [](std::int64_t v) { return Value::small(v); };
  const Value boxed = Value{0x2001};
  // H: cell 0 += 1; at 4 the end; cell 1 = cell 0; then I: while cell 1 <=
  // 7, cell (cell 1 + 8) = cell 0 and cell 1 += cell 0; then H again.
  const Listing code = listing(R"(
    Label outer     # H
      Push 0
      Push 0
      Retrieve
      Push 1
      Infix Plus
      Store
      Push 0
      Retrieve
      Push 4
      Infix Minus
      If Zero done
      Push 1
      Push 0
      Retrieve
      Store
    Label inner     # I
      Push 7
      Push 1
      Retrieve
      Infix Minus
      If Negative outer
      Push 1
      Retrieve
      Push 8
      Infix Plus
      Push 0
      Retrieve
      Store
      Push 1
      Push 1
      Retrieve
      Push 0
      Retrieve
      Infix Plus
      Store
      Jump inner
    Label done
      End
  )");
  struct Case {
    const char* what;
    bool boxed;  // cell 0 boxed at the start
    const char* pc;
  };
  const Case cases[] = {
      {"the whole run", false, "done"},
      {"cell 0 boxed", true, "outer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.cells[0] = c.boxed ? boxed : s(0);
    std::vector<Value> expected = m.cells;
    std::uint64_t readable = m.readable;
    if (!c.boxed) {
      // The program, run plainly.
      for (std::int64_t h = 1; h != 4; ++h) {
        for (std::int64_t i = h; i <= 7; i += h) {
          expected[static_cast<std::size_t>(i + 8)] = s(h);
          readable = std::max<std::uint64_t>(readable, static_cast<std::uint64_t>(i + 9));
        }
        expected[1] = s(h + (7 / h + 1) * h - h);
      }
      expected[0] = s(4);
    }
    EXPECT_EQ(m.run(code.code, code["outer"]), code[c.pc]);
    EXPECT_EQ(m.depth, 0u);
    EXPECT_EQ(m.readable, readable);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(m.cells[i].bits, expected[i].bits) << i;
  }
}

// A loop head that its frame enters only from an If takes over what the
// If's block knew (here the cell read at the entry plus 4); entered from
// outside, its prologue reads that again, or exits at the head when it
// cannot.
TEST(TierFrames, ALoopHeadEnteredFromOutsideMakesSureOfWhatItsIfLeftIt) {
  auto s = [](std::int64_t v) { return Value::small(v); };
  const Value boxed = Value{0x2001};
  // [j]: P: when cell j+4 is negative, on to H, else End. H: cell 1 += cell
  // j+4, j -= 1, back to P. The region is entered at H.
  const Listing code = listing(R"(
    Label test      # P
      Dup
      Push 4
      Infix Plus
      Retrieve
      If Negative add
    @end
      End
    Label add       # H
      Dup
      Push 4
      Infix Plus
      Retrieve
      Push 1
      Retrieve
      Infix Plus
      Push 1
      Swap
      Store
      Push 1
      Infix Minus
      Jump test
  )");
  struct Case {
    const char* what;
    std::int64_t j;
    bool boxedAtEntry;  // cell j+4 boxed
    const char* pc;
    std::vector<Value> after;
    std::int64_t sum;
  };
  const Case cases[] = {
      {"the cell read by the prologue, then by the If", 3, false, "end", {s(-1)}, -1},
      {"a boxed cell at the entry", 3, true, "add", {s(3)}, 0},
      {"a cell past the readable length at the entry", 10, false, "add", {s(10)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.cells[4] = s(-1);
    m.cells[5] = s(-2);
    m.cells[6] = s(-3);
    m.cells[7] = c.boxedAtEntry ? boxed : s(5);
    m.push(s(c.j));
    EXPECT_EQ(m.run(code.code, code["add"]), code[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
    EXPECT_EQ(m.cells[1].bits, s(c.sum).bits);
  }
}

// A callee starts a frame of its own: its prologue checks what the caller
// does not know, and every exit inside it leaves the call stack as the run
// loop would have it (compiled code holds its top in a register).
// Each way into a block from outside its frame, taken once with every fact
// the block takes at its start true, and then once for each fact with it
// false by the least: the first run goes past the block; every other exits
// at its start with nothing done, the stacks, the heap and its lengths as
// they were (rules 2 and 4).
TEST(TierFrames, EveryWayInExitsAtItsBlockWhereAFactItTakesIsFalse) {
  auto s = [](std::int64_t v) { return Value::small(v); };
  const Value boxed = Value{0x2001};
  // A boxed value whose word, read as a small one, lies inside the ranges
  // below: only the test of its tag finds it.
  const Value boxedInRange = Value{0x5};
  struct Fact {
    const char* what;
    std::function<void(Machine&)> falsify;
  };
  struct Way {
    const char* what;
    Listing code;
    const char* entry;  // where the run starts
    const char* block;  // the block entered from outside its frame
    const char* end;    // where the run with every fact true ends
    std::function<void(Machine&)> start;
    std::vector<Fact> facts;
  };
  const std::vector<Way> ways = {
      {"the side entry of the region's first block, which a return point's frame takes",
       // [i]: cell 0 += 3i; f(i); cell 0 += 1; i += 1 while i < 5.
       listing(R"(
         Label loop
           Dup
           Push 3
           Infix Times
           Push 0
           Retrieve
           Infix Plus
           Push 0
           Swap
           Store
           Dup
           Call f
           Push 0
           Retrieve
           Push 1
           Infix Plus
           Push 0
           Swap
           Store
           Push 1
           Infix Plus
           Dup
           Push 5
           Infix Minus
           If Negative loop
         @end
           End
         Label f
           Discard
           Return
       )"),
       "loop", "loop", "end", [&](Machine& m) { m.push(s(0)); },
       {{"too few entries", [](Machine& m) { m.floor = m.depth; }},
        {"room for one entry, where it pushes two", [](Machine& m) { m.stack.resize(m.depth + 1); }},
        {"the counter boxed", [&](Machine& m) { m.stack[0] = boxed; }},
        {"the cell it holds boxed", [&](Machine& m) { m.cells[0] = boxed; }},
        {"the cell it holds not readable", [](Machine& m) { m.readable = m.length = 0; }},
        {"the heap held", [](Machine& m) { m.storeLimit = 0; }}}},
      {"the side entry of a counted loop that a return point's frame starts at 0",
       // [j]: cell 0 = 2j while j < 10; then f, and (cell 1 < 0) the loop again from 0.
       listing(R"(
         Label loop
           Dup
           Push 2
           Infix Times
           Push 0
           Swap
           Store
           Push 1
           Infix Plus
           Dup
           Push 10
           Infix Minus
           If Negative loop
           Discard
           Call f
           Push 1
           Retrieve
           If Negative again
         @end
           End
         Label again
           Push 0
           Jump loop
         Label f
           Return
       )"),
       "loop", "loop", "end", [&](Machine& m) { m.push(s(0)); },
       {{"the counter past its range", [&](Machine& m) { m.stack[0] = s(10); }},
        {"the counter below its range", [&](Machine& m) { m.stack[0] = s(-1); }},
        {"the counter boxed, its word inside the range", [&](Machine& m) { m.stack[0] = boxedInRange; }}}},
      {"a jump from the region's first frame into a loop that a called frame takes",
       // [j]: cell 1 != 0: on into f's loop at j: cell 3 += j while j < 10.
       listing(R"(
         @start
           Push 1
           Retrieve
           If Zero call
           Jump inner
         Label call
           Call f
         @end
           End
         Label f
           Push 3
           Retrieve
           Push 1
           Infix Plus
           Push 3
           Swap
           Store
           Push 0
         Label inner
           Dup
           Push 3
           Retrieve
           Infix Plus
           Push 3
           Swap
           Store
           Push 1
           Infix Plus
           Dup
           Push 10
           Infix Minus
           If Negative inner
           Discard
         @ret
           Return
       )"),
       "start", "inner", "ret", [&](Machine& m) { m.cells[1] = s(1); m.push(s(0)); },
       {{"too few entries", [](Machine& m) { m.floor = m.depth; }},
        {"room for one entry, where it pushes two", [](Machine& m) { m.stack.resize(m.depth + 1); }},
        {"the counter past its range", [&](Machine& m) { m.stack[0] = s(10); }},
        {"the counter below its range", [&](Machine& m) { m.stack[0] = s(-1); }},
        {"the counter boxed, its word inside the range", [&](Machine& m) { m.stack[0] = boxedInRange; }},
        {"the cell it holds boxed", [&](Machine& m) { m.cells[3] = boxed; }},
        {"the cell it holds not readable", [](Machine& m) { m.readable = m.length = 3; }},
        {"the heap held", [](Machine& m) { m.storeLimit = 0; }}}},
      {"a loop head's prologue, whose frame sets its counter to 0 below it",
       // The counted rounds; the run starts at the head.
       listing(kCountedRounds),
       "head", "head", "end", [&](Machine& m) { m.cells[0] = s(2); m.push(s(2)); },
       {{"the counter boxed, its word inside the range", [&](Machine& m) { m.stack[0] = boxedInRange; }}}},
      {"a loop head's prologue that takes what the If that is its frame's only way in left it",
       // [j]: P: cell 2 = j; when cell j+4 is negative, on to H, else End.
       // H: cell 1 += cell j+4, j -= 1, back to P. The run starts at H.
       // Kept apart from ALoopHeadEnteredFromOutsideMakesSureOfWhatItsIfLeftIt's loop: this P
       // also stores j in cell 2, a store on H's only way in.
       listing(R"(
         Label test
           Dup
           Push 2
           Swap
           Store
           Dup
           Push 4
           Infix Plus
           Retrieve
           If Negative add
         @end
           End
         Label add
           Dup
           Push 4
           Infix Plus
           Retrieve
           Push 1
           Retrieve
           Infix Plus
           Push 1
           Swap
           Store
           Push 1
           Infix Minus
           Jump test
       )"),
       "add", "add", "end",
       [&](Machine& m) {
         m.cells[4] = s(-1);
         m.cells[5] = s(-2);
         m.cells[6] = s(-3);
         m.cells[7] = s(5);
         m.push(s(3));
       },
       {{"the counter boxed", [&](Machine& m) { m.stack[0] = boxedInRange; }},
        {"the cell at the counter plus 4 at the readable length", [&](Machine& m) { m.stack[0] = s(4); }},
        {"the cell at the counter plus 4 boxed", [&](Machine& m) { m.cells[7] = boxed; }},
        {"the heap held", [](Machine& m) { m.storeLimit = 0; }}}},
      {"a loop head's prologue that takes the bound its If tested and the cell its frame stored",
       // [j]: P: cell j+4 = 7; while j < 10, on to H. H: cell 1 += cell j+4;
       // j += 1, back to P. The run starts at H.
       listing(R"(
         Label test
           Dup
           Push 4
           Infix Plus
           Push 7
           Store
           Dup
           Push 10
           Infix Minus
           If Negative add
         @end
           End
         Label add
           Dup
           Push 4
           Infix Plus
           Retrieve
           Push 1
           Retrieve
           Infix Plus
           Push 1
           Swap
           Store
           Push 1
           Infix Plus
           Jump test
       )"),
       "add", "add", "end", [&](Machine& m) {
         m.cells[7] = s(7);
         m.push(s(3));
       },
       {{"the counter past the bound", [&](Machine& m) { m.stack[0] = s(10); }},
        {"the cell at the counter plus 4 not the one stored", [&](Machine& m) { m.cells[7] = s(6); }}}},
      {"a loop head's prologue that takes a value its If left both on the stack and in its cell",
       // [j]: P: v = cell j+4; v < 0: on to H with [j v], else End. H: cell
       // 1 += v; cell 2 += cell j+4; j -= 1, back to P. The run starts at H.
       listing(R"(
         Label test
           Dup
           Push 4
           Infix Plus
           Retrieve
           Dup
           If Negative add
           Discard
         @end
           End
         Label add
           Push 1
           Retrieve
           Infix Plus
           Push 1
           Swap
           Store
           Dup
           Push 4
           Infix Plus
           Retrieve
           Push 2
           Retrieve
           Infix Plus
           Push 2
           Swap
           Store
           Push 1
           Infix Minus
           Jump test
       )"),
       "add", "add", "end",
       [&](Machine& m) {
         for (std::int64_t c = 4; c < 8; ++c) m.cells[static_cast<std::size_t>(c)] = s(3 - c);
         m.push(s(3));
         m.push(s(-4));
       },
       {{"the value on the stack not the one in its cell", [&](Machine& m) { m.stack[1] = s(-9); }},
        {"the value the If let through not negative", [&](Machine& m) { m.stack[1] = m.cells[7] = s(0); }}}},
      {"the side entry of a loop that holds a cell it loads at, plus its counter",
       // [c]: while c != 4: cell 1 = c; cell 2 += cell(r + c + 2) +
       // cell(r - c + 6), with r = cell 0; c += 1. Then f, and (cell 3 < 0)
       // the loop again from 0. The run starts at the loop, which the
       // return point's frame takes.
       // Kept apart from AHeldCellPlusACounterIsCheckedOnceOnTheWayIntoTheLoop's loop: this one
       // takes its counter from outside and needs the call after it for its side entry.
       listing(R"(
         Label test
           Dup
           Push 4
           Infix Minus
           If Zero done
           Dup
           Push 1
           Swap
           Store
           Push 0
           Retrieve
           Push 1
           Retrieve
           Infix Plus
           Push 2
           Infix Plus
           Retrieve
           Push 0
           Retrieve
           Push 1
           Retrieve
           Infix Minus
           Push 6
           Infix Plus
           Retrieve
           Infix Plus
           Push 2
           Retrieve
           Infix Plus
           Push 2
           Swap
           Store
           Push 1
           Infix Plus
           Jump test
         Label done
           Discard
           Call f
           Push 3
           Retrieve
           If Negative again
         @end
           End
         Label again
           Push 0
           Jump test
         Label f
           Return
       )"),
       "test", "test", "end",
       [&](Machine& m) {
         for (std::size_t i = 0; i < m.cells.size(); ++i) m.cells[i] = s(3 * static_cast<std::int64_t>(i) + 1);
         m.cells[0] = s(2);  // r: the loads from cell 4 (past cells 0 to 3, held) to cell 8
         m.readable = m.length = 9;
         m.push(s(0));
       },
       {{"the lowest load at a cell the loop holds", [&](Machine& m) { m.cells[0] = s(1); }},
        {"the highest load at the readable length", [](Machine& m) { m.readable = m.length = 8; }}}},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    const std::uint32_t entry = w.code[w.entry];
    {
      Machine m;
      w.start(m);
      EXPECT_EQ(m.run(w.code.code, entry), w.code[w.end]) << "every fact true";
    }
    for (const Fact& f : w.facts) {
      SCOPED_TRACE(f.what);
      Machine m;
      w.start(m);
      f.falsify(m);
      const std::vector<Value> stack(m.stack.begin(), m.stack.begin() + static_cast<std::ptrdiff_t>(m.depth));
      const std::vector<Value> cells = m.cells;
      const std::uint64_t readable = m.readable, length = m.length;
      const std::size_t depth = m.depth, callDepth = m.callDepth;
      EXPECT_EQ(m.run(w.code.code, entry), w.code[w.block]);
      ASSERT_EQ(m.depth, depth);
      for (std::size_t i = 0; i < depth; ++i) EXPECT_EQ(m.stack[i].bits, stack[i].bits) << i;
      for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(m.cells[i].bits, cells[i].bits) << i;
      EXPECT_EQ(m.readable, readable);
      EXPECT_EQ(m.length, length);
      EXPECT_EQ(m.callDepth, callDepth);
    }
  }
}

TEST(TierCalls, ExitsInsideACalleeLeaveTheCallStackExact) {
  const Value big = Value::small(Value::kSmallMax);
  auto s = [](std::int64_t v) { return Value::small(v); };
  const Listing add = listing(R"(
      Call add
      Push 7
    @end
      End
    Label add
      Infix Plus
      Return
  )");
  // n counts down by one recursive call each, then every call returns.
  const Listing countdown = listing(R"(
      Call count
    @end
      End
    Label count
      Dup
      If Zero back
      Push 1
      Infix Minus
    @call
      Call count
    @after
      Return
    Label back
      Return
  )");
  struct Case {
    const char* what;
    std::vector<Value> stack;
    const Listing* code;
    const char* pc;
    std::vector<Value> after;
    std::size_t callDepth;
  };
  const Case cases[] = {
      {"the callee adds the caller's entries", {s(2), s(3)}, &add, "end", {s(5), s(7)}, 0},
      {"too few entries for the callee", {s(1)}, &add, "add", {s(1)}, 1},
      {"an overflow in the callee", {big, s(1)}, &add, "add", {big, s(1)}, 1},
      {"recursion as deep as the call stack", {s(3)}, &countdown, "end", {s(0)}, 0},
      {"recursion past the call stack", {s(4)}, &countdown, "call", {s(0)}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    for (const Value v : c.stack) m.push(v);
    EXPECT_EQ(m.run(c.code->code), (*c.code)[c.pc]);
    ASSERT_EQ(m.depth, c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(m.stack[i].bits, c.after[i].bits) << i;
    EXPECT_EQ(m.callDepth, c.callDepth);
    for (std::size_t i = 1; i < m.callDepth; ++i) EXPECT_EQ(m.calls[i], countdown["after"]) << i;
  }
}

TEST(TierRegion, StopsAtWhatIsNotDecodedOrNotResolved) {
  // A Jump whose target is not resolved is performed by the run loop.
  Listing jump = listing(R"(
    Push 1
    @jump
    Jump on
    Label on
    End
  )");
  jump.code[jump["jump"]].arg = kUnresolved;
  Machine m;
  EXPECT_EQ(m.run(jump.code), jump["jump"]);
  EXPECT_EQ(m.depth, 1u);
  // The region ends where the decoded instructions end: at the Plus, which
  // the run has not reached yet.
  const Listing start = listing("Push 1\nPush 2\nInfix Plus\nEnd\n", 2);
  Machine n;
  const Compiled c = compileRegion(start.code.data(), static_cast<std::uint32_t>(start.code.size()), 0, false, n.memory);
  ASSERT_NE(c.entry, nullptr);
  EXPECT_EQ(c.positions, 2u);
  EXPECT_TRUE(c.incomplete);
  // An If whose target is not resolved hands back the value it tests, and
  // goes on past it where it would not branch.
  Listing test = listing(R"(
    @test
    If Zero on
    @after
    End
    Label on
    End
  )");
  test.code[test["test"]].arg = kUnresolved;
  Machine k;
  k.push(Value::small(0));
  EXPECT_EQ(k.run(test.code), test["test"]);
  EXPECT_EQ(k.depth, 1u);
  Machine j;
  j.push(Value::small(3));
  EXPECT_EQ(j.run(test.code), test["after"]);
  EXPECT_EQ(j.depth, 0u);
}

// The permissions of the mapping that holds `address`, from /proc/self/maps.
std::string permissionsOf(const void* address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::uintptr_t lo, hi;
    char dash;
    std::string perms;
    in >> std::hex >> lo >> dash >> hi >> perms;
    if (a >= lo && a < hi) return perms;
  }
  return "";
}

TEST(TierCodeMemory, CodeIsNeverWritableAndExecutable) {
  CodeMemory memory(std::size_t{1} << 20);
  const Listing code = listing("Push 1\nEnd\n");
  const Compiled first = compileRegion(code.code.data(), 2, 0, false, memory);
  ASSERT_NE(first.entry, nullptr);
  EXPECT_EQ(permissionsOf(reinterpret_cast<const void*>(first.entry)).substr(0, 3), "r-x");
  // The next region shares the page: while it is written, the page is not
  // executable; once sealed, both are.
  std::uint8_t* place = memory.reserve(100);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(permissionsOf(place).substr(0, 3), "rw-");
  EXPECT_EQ(permissionsOf(reinterpret_cast<const void*>(first.entry)).substr(0, 3), "rw-");
  EXPECT_TRUE(memory.seal(place));
  EXPECT_EQ(permissionsOf(place).substr(0, 3), "r-x");
  EXPECT_EQ(permissionsOf(reinterpret_cast<const void*>(first.entry)).substr(0, 3), "r-x");
}

TEST(TierCodeMemory, RegionsShareChunksAndRefusePastTheBound) {
  CodeMemory memory(std::size_t{512} << 10);
  std::uint8_t* a = memory.reserve(100);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(memory.reserve(100), nullptr);  // one place at a time
  ASSERT_TRUE(memory.seal(a));
  std::uint8_t* b = memory.reserve(100);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(memory.seal(b));
  EXPECT_GE(b, a + 100);
  EXPECT_LT(b, a + 4096);  // placed after the first, not on a page of its own
  EXPECT_EQ(memory.used(), std::size_t{256} << 10);
  std::uint8_t* big = memory.reserve(std::size_t{200} << 10);  // fits the first chunk
  ASSERT_NE(big, nullptr);
  ASSERT_TRUE(memory.seal(big));
  EXPECT_EQ(memory.used(), std::size_t{256} << 10);
  std::uint8_t* more = memory.reserve(std::size_t{100} << 10);  // a second chunk
  ASSERT_NE(more, nullptr);
  ASSERT_TRUE(memory.seal(more));
  EXPECT_EQ(memory.used(), std::size_t{512} << 10);
  EXPECT_EQ(memory.reserve(std::size_t{200} << 10), nullptr);  // a third: past the bound
  // A region that does not fit is not compiled.
  const Listing code = listing("Push 1\nEnd\n");
  CodeMemory tiny(0);
  EXPECT_EQ(compileRegion(code.code.data(), 2, 0, false, tiny).entry, nullptr);
}

}  // namespace
}  // namespace quorin::tier
