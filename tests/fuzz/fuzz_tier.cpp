// Fuzz target: the compiling tier against the interpreter. Each input runs
// twice in-process, once with the tier off and once with everything
// compiled on first execution (a QUORIN_TIER_FORCE build), and the two runs
// must agree: the bytes written, how the run ended (End, or the rendered
// fatal error), and at End the shape of the machine (stack sizes, small
// stack entries, the heap's length).
//
// Input layout: the bytes before the first NUL describe the program, the
// bytes after it (at most kMaxInput) are standard input. A description
// starting with '!' is the source text itself (decoding failures, literals
// cut off); otherwise each byte picks an instruction, with numbers drawn
// from small values and the edges of the word-sized range (so that results
// leave it, become large or fail), and labels from a few names, so that the
// programs loop, call and return. Some bytes pick a short run of
// instructions instead: a load or a store at an address on the stack plus
// a small offset, a division by a constant, a loop that stores and reads
// constant cells entered with a large value in one or the heap held, a loop
// counting up to a bound with loads at its counter and calls, and one with
// loads at a cell it reads plus and minus its counter, a counter that
// the run loop brings into its loop with an inner loop shifting cells near
// the heap's end, a constant cell stepped by a constant and stored back,
// and a loop whose loads at a cell plus its counter lead to a store at such
// a sum, cells 0 to 3 read again, and a call whose return point jumps back
// in. When the
// first byte is odd, the program is the body of a counted loop (its
// counter in heap cell 4096, the count taken from the second byte), so
// that the body runs in compiled code many times over.
//
// GMP allocations above kMaxGmpBytes are refused as exhausted memory, so
// that repeated squaring ends quickly; such a run may leave blocks behind
// (the interpreter ends the process then), so this harness runs without
// leak detection: fuzz_run checks leaks, with the tier forced too.
//
// The first byte after the NUL, when odd, has the program decoded as far
// as it goes before both runs (a decoding failure is then raised when the
// run reaches it, as before), so that forced compilation sees whole loops
// and straight runs of code at their first execution; the run itself never
// decodes ahead.
//
// The step bound (QUORIN_FUZZ_STEP_LIMIT) ends every run. Compiled code
// counts it by block, not by dispatch, so a run that reaches the bound in
// either mode is compared on the bytes written so far only: one run's
// output must begin with the other's.
#include <fcntl.h>
#include <gmp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/fatal.hpp"
#include "base/messages.hpp"
#include "console/input.hpp"
#include "console/output.hpp"
#include "front/tokeniser.hpp"
#include "tools/asm/assembler.hpp"
#include "vm/machine.hpp"
#include "vm/program.hpp"
#include "fuzz_support.hpp"

#if !defined(QUORIN_TIER_FORCE)
#error "fuzz_tier needs a build with QUORIN_TIER_FORCE"
#endif

namespace {

constexpr std::size_t kMaxInput = 32 * 1024;
constexpr std::size_t kValueLimit = std::size_t{1} << 16;
constexpr std::size_t kCallLimit = std::size_t{1} << 12;
constexpr std::size_t kMaxGmpBytes = std::size_t{1} << 20;

void* gmpAllocate(std::size_t size) {
  if (size > kMaxGmpBytes) throw std::bad_alloc();
  void* p = std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* gmpReallocate(void* old, std::size_t, std::size_t size) {
  if (size > kMaxGmpBytes) throw std::bad_alloc();
  void* p = std::realloc(old, size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void gmpFree(void* p, std::size_t) { std::free(p); }

int gOut = -1;  // the memory file that standard output writes to

const char* const kNumbers[] = {
    "0", "1", "-1", "2", "3", "7", "-7", "10", "255", "65",
    "4611686018427387903",   // 2^62 - 1, the largest small value
    "-4611686018427387904",  // -2^62, the smallest
    "4611686018427387904", "-4611686018427387905", "9223372036854775807", "18446744073709551616",
    "1000000007", "-1000000007", "1024", "-1024", "1073741824", "3037000500", "100000",
};

const char* const kLabels[] = {"a", "b", "c", "d", "e", "f"};

// The head of a counter loop that loads at a cell plus the counter: the
// counter from `from`, leaving for `loop`x at `bound`, then the load at
// cell `cell`'s value plus the counter plus `offset`, its value left on top.
std::string countedLoad(const std::string& loop, int from, int bound, const std::string& cell, int offset) {
  return "Push " + std::to_string(from) + "\nLabel " + loop + "\nDup\nPush " + std::to_string(bound) +
         "\nInfix Minus\nIf Zero " + loop + "x\nDup\nPush " + cell + "\nRetrieve\nInfix Plus\nPush " +
         std::to_string(offset) + "\nInfix Plus\nRetrieve\n";
}

std::string describe(const std::uint8_t* d, std::size_t n) {
  std::string text;
  std::size_t i = 0;
  const bool looped = n >= 2 && (d[0] & 1u) != 0;
  if (looped) {
    text += "Push 4096\nPush " + std::to_string(d[1] % 64 + 1) + "\nStore\nLabel top\n";
    i = 2;
  }
  auto next = [&]() -> std::uint8_t { return i < n ? d[i++] : 0; };
  while (i < n) {
    const std::uint8_t b = next();
    switch (b % 42) {
      case 0: case 1: case 2: case 3:
        text += "Push " + std::to_string(static_cast<int>(static_cast<std::int8_t>(next()))) + "\n";
        break;
      case 4:
        text += std::string("Push ") + kNumbers[next() % (sizeof kNumbers / sizeof kNumbers[0])] + "\n";
        break;
      case 5: text += "Dup\n"; break;
      case 6: text += "Swap\n"; break;
      case 7: text += "Discard\n"; break;
      case 8: text += "Infix Plus\n"; break;
      case 9: text += "Infix Minus\n"; break;
      case 10: text += "Infix Times\n"; break;
      case 11: text += "Infix Divide\n"; break;
      case 12: text += "Infix Modulo\n"; break;
      case 13: case 14: text += "Store\n"; break;
      case 15: case 16: text += "Retrieve\n"; break;
      case 17: text += std::string("Label ") + kLabels[next() % 6] + "\n"; break;
      case 18: text += std::string("Call ") + kLabels[next() % 6] + "\n"; break;
      case 19: text += std::string("Jump ") + kLabels[next() % 6] + "\n"; break;
      case 20: text += std::string("If Zero ") + kLabels[next() % 6] + "\n"; break;
      case 21: text += std::string("If Negative ") + kLabels[next() % 6] + "\n"; break;
      case 22: text += "Return\n"; break;
      case 23: text += "OutputNum\n"; break;
      case 24: {
        static const char* const io[] = {"OutputChar\n", "ReadChar\n", "ReadNum\n", "End\n"};
        text += io[next() % 4];
        break;
      }
      // Heap access at a base and an offset: a load, a store under the
      // value, a store leaving the base; cells near each other, so that
      // loads and stores of one cell and of its neighbours mix.
      case 25: text += "Dup\nPush " + std::to_string(next() % 8) + "\nInfix Plus\nRetrieve\n"; break;
      case 26: text += "Push " + std::to_string(next() % 8) + "\nInfix Plus\nSwap\nStore\n"; break;
      case 27: {
        // The value a Push, or a load from a cell near the first ones.
        const std::uint8_t k = next();
        text += "Dup\nPush " + std::to_string(k % 8) + "\nInfix Plus\nPush " +
                std::to_string(static_cast<int>(static_cast<std::int8_t>(k)) >> 4) +
                (k & 8 ? "\nRetrieve\nStore\n" : "\nStore\n");
        break;
      }
      case 28: {
        static const char* const divisors[] = {"2", "3", "10", "-3", "-4", "7", "10000", "1048576", "-1000000007",
                                               "4611686018427387903"};
        const std::uint8_t k = next();
        text += std::string("Push ") + divisors[k % 10] + (k & 16 ? "\nInfix Modulo\n" : "\nInfix Divide\n");
        if (k & 32) {
          // The bounded result with a constant: small multipliers, and
          // constants at the small range's edges, where a result may or may
          // not leave it.
          static const char* const constants[] = {"1", "-1", "3", "5", "9", "4611686018427387903",
                                                  "-4611686018427387904", "512409557603043101"};
          static const char* const ops[] = {"Plus", "Minus", "Times", "Times"};
          const std::uint8_t c = next();
          text += std::string("Push ") + constants[c % 8] + "\nInfix " + ops[(c >> 3) % 4] + "\n";
        } else if (k & 64) {
          // A test of the low bits that branches to a block only it enters,
          // where the value tested is divided by a power of two (up to
          // the bits tested, or beyond).
          const std::uint8_t c = next();
          const std::string taken = kLabels[c % 6];
          const std::string other = kLabels[(c / 6) % 6];
          text += "Dup\nPush " + std::to_string(2 << (c % 4)) + "\nInfix Modulo\nIf Zero " + taken + "\nJump " +
                  other + "\nLabel " + taken + "\nPush " + std::to_string(2 << ((c >> 2) % 5)) +
                  (c & 128 ? "\nInfix Modulo\n" : "\nInfix Divide\n");
        }
        break;
      }
      case 29: {
        // A loop that calls a label on some passes, whose return point
        // jumps back into the loop's middle: a block of the loop's frame
        // entered from the return point's frame.
        const std::string loop = std::string("g") + std::to_string(next() % 4);
        const char* const callee = kLabels[next() % 6];
        const std::uint8_t k = next();
        text += "Label " + loop + "\nDup\nIf Negative " + loop + "x\nDup\nPush " + std::to_string(k % 4 + 2) +
                "\nInfix Modulo\nIf Zero " + loop + "c\nLabel " + loop + "n\nPush 1\nInfix Minus\nJump " + loop +
                "\nLabel " + loop + "c\nCall " + callee + "\nJump " + loop + "n\nLabel " + loop + "x\n";
        break;
      }
      // Cells at constant addresses, read and stored (held in registers
      // from block to block), next to stores at computed addresses that
      // may be at them: the entry on top plus 0 .. 7, or plus 4095 (the
      // loop's counter at 4096 when the entry is 1).
      case 30: {
        const std::uint8_t k = next();
        text += "Push " + std::to_string(k % 8) + (k & 8 ? "\nRetrieve\n" : "\nPush " + std::to_string(k >> 4) + "\nStore\n");
        break;
      }
      case 31: {
        const std::uint8_t k = next();
        text += std::string(k & 8 ? "Push 4095\n" : "Push " + std::to_string(k % 8) + "\n") + "Infix Plus\nPush " +
                std::to_string(static_cast<int>(static_cast<std::int8_t>(k)) >> 4) + "\nStore\n";
        break;
      }
      // A test against a constant and a sum or difference after it, on
      // either way (what the test says of the entry's range may spare the
      // overflow test), at the ends of the small range too.
      case 32: {
        const std::size_t count = sizeof kNumbers / sizeof kNumbers[0];
        const std::uint8_t k = next();
        const std::uint8_t m = next();
        text += std::string("Dup\nPush ") + kNumbers[k % count] + "\nInfix Minus\n" +
                (k & 128 ? "If Negative " : "If Zero ") + kLabels[m % 6] + "\nDup\nPush " + kNumbers[(m >> 3) % count] +
                (m & 4 ? "\nInfix Plus\n" : "\nInfix Minus\n");
        break;
      }
      case 33: {
        // A load at twice an entry plus or less an offset (or at twice
        // it): the product never formed; or at an entry plus an offset,
        // the sum kept under the value.
        const std::uint8_t k = next();
        if (k & 64) {
          text += "Push " + std::to_string(k % 8) + (k & 32 ? "\nInfix Minus\n" : "\nInfix Plus\n") + "Dup\nRetrieve\n";
          break;
        }
        text += "Dup\nPush 2\nInfix Times\n";
        if (k & 16) text += "Push " + std::to_string(k % 8) + (k & 32 ? "\nInfix Minus\n" : "\nInfix Plus\n");
        text += "Retrieve\n";
        break;
      }
      case 34:
        // A store at a constant cell past the loop's counter: readable only
        // once a first pass has stored it, which a loop's head then checks.
        text += "Push " + std::to_string(4097 + next() % 4) + "\nPush 1\nStore\n";
        break;
      case 35: {
        // A loop of its own (its label not a head when the code before it
        // is compiled with it), whose passes store one constant cell and
        // read another: the way into it makes sure of them, of the
        // readable length and of the store limit. It is entered after a
        // store of a large value at either cell, or while a retrieval at
        // a pending address (2^(2^14) squared, less itself, plus the cell)
        // holds the heap, or with nothing in the way.
        const std::uint8_t k = next();
        const std::string loop = std::string("h") + std::to_string(next() % 4);
        const std::string stored = std::to_string(k % 4), read = std::to_string((k >> 2) % 4);
        // Both cells exist first (below the readable length).
        text += "Push " + stored + "\nPush 3\nStore\nPush " + read + "\nPush 4\nStore\n";
        switch ((k >> 4) % 4) {
          case 1: text += "Push " + stored + "\nPush 18446744073709551616\nStore\n"; break;
          case 2: text += "Push " + read + "\nPush -18446744073709551616\nStore\n"; break;
          case 3:
            text += "Push 2\n";
            for (int q = 0; q < 15; ++q) text += "Dup\nInfix Times\n";
            text += "Dup\nInfix Minus\nPush " + read + "\nInfix Plus\nRetrieve\n";
            break;
          default: break;
        }
        text += "Push " + std::to_string(k >> 6 << 2 | 1) + "\nLabel " + loop + "\nDup\nIf Zero " + loop +
                "x\nDup\nPush " + stored + "\nSwap\nStore\nDup\nPush " + read + "\nRetrieve\nInfix Plus\nPush " + read +
                "\nSwap\nStore\nPush 1\nInfix Minus\nJump " + loop + "\nLabel " + loop + "x\nDiscard\n";
        // What the passes made of the cells is printed, and the held
        // retrieval's value, which reads the cell as it was.
        text += "Push " + stored + "\nRetrieve\nOutputNum\nPush " + read + "\nRetrieve\nOutputNum\n";
        if ((k >> 4) % 4 == 3) text += "OutputNum\n";
        break;
      }
      case 36: {
        // A counter from a constant up to a constant bound, a load at the
        // counter plus an offset and one at cell 1 plus (or less) the
        // counter plus 3 on every pass, and a call on some passes
        // whose return point jumps back into the loop (the callee may
        // change the counter below its stack).
        const std::string loop = std::string("k") + std::to_string(next() % 4);
        const char* const callee = kLabels[next() % 6];
        const std::uint8_t k = next();
        const int from = k % 4;
        text += "Push " + std::to_string(from) + "\nLabel " + loop + "\nDup\nPush " +
                std::to_string(from + 1 + (k >> 2) % 8) + "\nInfix Minus\nIf Zero " + loop + "x\nDup\nPush " +
                std::to_string((k >> 5) % 8) + "\nInfix Plus\nRetrieve\nDiscard\nDup\nPush 1\nRetrieve\n" +
                (k & 1 ? "Infix Plus" : "Swap\nInfix Minus") + "\nPush 3\nInfix Plus\nRetrieve\nDiscard\nDup\nPush " +
                std::to_string(k % 3 + 2) + "\nInfix Modulo\nIf Zero " + loop + "c\nLabel " + loop +
                "n\nPush 1\nInfix Plus\nJump " + loop + "\nLabel " + loop + "c\nCall " + callee + "\nJump " + loop +
                "n\nLabel " + loop + "x\n";
        break;
      }
      case 37: {
        // A counter from a constant up to a constant bound, loads at a
        // cell read on every pass plus the counter plus an offset and
        // minus it plus another; on some seeds a store at that cell or at
        // the counter plus 8 in the loop, and on some passes a call whose
        // return point jumps back into the loop (the callee may store the
        // cell).
        const std::string loop = std::string("h") + std::to_string(next() % 4);
        const char* const callee = kLabels[next() % 6];
        const std::uint8_t k = next();
        const std::uint8_t m = next();
        const int from = k % 4;
        const std::string cell = std::to_string(m % 4);
        text += countedLoad(loop, from, from + 1 + (k >> 2) % 8, cell, (k >> 5) % 8) + "Discard\nDup\nPush " + cell +
                "\nRetrieve\nSwap\nInfix Minus\nPush " +
                std::to_string((m >> 2) % 12) + "\nInfix Plus\nRetrieve\nDiscard\n";
        switch ((m >> 6) % 4) {
          case 1: text += "Push " + cell + "\nDup\nRetrieve\nStore\n"; break;
          case 2: text += "Dup\nPush 8\nInfix Plus\nDup\nStore\n"; break;
          default: break;
        }
        text += "Dup\nPush " + std::to_string(k % 3 + 2) + "\nInfix Modulo\nIf Zero " + loop + "c\nLabel " + loop +
                "n\nPush 1\nInfix Plus\nJump " + loop + "\nLabel " + loop + "c\nCall " + callee + "\nJump " + loop +
                "n\nLabel " + loop + "x\n";
        break;
      }
      case 38: {
        // A counter up to a constant bound whose loop the run loop enters
        // (no frame of the region sets it), a load at the counter plus an
        // offset, an inner loop counting down from it that shifts cells
        // one up (a load at the inner counter plus an offset and a store
        // one cell past it), and on some seeds a store at the counter
        // plus another offset that grows the heap; the heap first made as
        // long as to a cell near the loops' highest.
        const std::string loop = std::string("s") + std::to_string(next() % 4);
        const std::uint8_t k = next();
        const std::uint8_t m = next();
        const int from = static_cast<int>(k % 4) - 1;
        const int bound = from + 1 + (k >> 2) % 8;
        const int load = (m % 8) + 1, shift = (m >> 3) % 4 + 1, grow = (m >> 5) % 4 + 1;
        text += "Push " + std::to_string(bound + load + (k >> 5) % 4 - 2) + "\nPush 0\nStore\nPush " +
                std::to_string(from) + "\nLabel " + loop + "\nDup\nPush " + std::to_string(bound) +
                "\nInfix Minus\nIf Zero " + loop + "x\nDup\nPush " + std::to_string(load) +
                "\nInfix Plus\nRetrieve\nDiscard\nDup\nPush 1\nInfix Minus\nLabel " + loop + "i\nDup\nIf Negative " +
                loop + "p\nDup\nDup\nPush " + std::to_string(shift) + "\nInfix Plus\nRetrieve\nSwap\nPush " +
                std::to_string(shift + 1) + "\nInfix Plus\nSwap\nStore\nPush 1\nInfix Minus\nJump " + loop +
                "i\nLabel " + loop + "p\nDiscard\n";
        if (k & 128) text += "Dup\nPush " + std::to_string(load + grow) + "\nInfix Plus\nDup\nStore\n";
        text += "Push 1\nInfix Plus\nJump " + loop + "\nLabel " + loop + "x\nDiscard\n";
        break;
      }
      case 39: {
        // A constant cell stepped by a constant and stored back at once
        // (the sum made in the cell's own register), by a step that may
        // take it out of the small range, then read again.
        const char* const steps[] = {"1", "-1", "7", "2305843009213693952", "-2305843009213693952",
                                     "4611686018427387903"};
        const std::string cell = std::to_string(next() % 4);
        const std::uint8_t k = next();
        text += "Push " + cell + "\nPush " + cell + "\nRetrieve\nPush " + steps[k % 6] + "\n" +
                (k & 64 ? "Infix Minus" : "Infix Plus") + "\nStore\nPush " + cell + "\nRetrieve\n";
        break;
      }
      case 40: {
        // A counter from a constant up to a constant bound, a load at a
        // cell read on every pass plus the counter plus an offset, and
        // where it holds 0 a block that stores at that cell plus the
        // counter plus another offset (cells 0 to 3 on some values), reads
        // cells 0 to 3 and prints their sum, then calls a label whose
        // return point jumps back into the loop.
        const std::string loop = std::string("p") + std::to_string(next() % 4);
        const char* const callee = kLabels[next() % 6];
        const std::uint8_t k = next();
        const std::uint8_t m = next();
        const int from = k % 4;
        const std::string cell = std::to_string(m % 4);
        text += countedLoad(loop, from, from + 1 + (k >> 2) % 8, cell, (k >> 5) % 8) + "If Zero " + loop +
                "s\nLabel " + loop + "n\nPush 1\nInfix Plus\nJump " + loop + "\nLabel " + loop +
                "s\nDup\nPush " + cell + "\nRetrieve\nInfix Plus\nPush " + std::to_string(static_cast<int>((m >> 2) % 12) - 4) +
                "\nInfix Plus\nPush " + std::to_string(m >> 6) +
                "\nStore\nPush 0\nRetrieve\nPush 1\nRetrieve\nPush 2\nRetrieve\nPush 3\nRetrieve\nInfix Plus\n"
                "Infix Plus\nInfix Plus\nOutputNum\nCall " + callee + "\nJump " + loop + "n\nLabel " + loop + "x\n";
        break;
      }
      default: text += "End\n"; break;
    }
  }
  if (looped) {
    text +=
        "Push 4096\nPush 4096\nRetrieve\nPush 1\nInfix Minus\nStore\n"
        "Push 4096\nRetrieve\nIf Zero done\nJump top\nLabel done\nEnd\n";
  }
  return text;
}

struct Outcome {
  std::string output;
  std::string end;  // "End ..." with the machine's shape, or the failure's text
  bool stepLimit = false;
};

Outcome runOnce(const std::string& source, const std::uint8_t* input, std::size_t inputSize,
                bool decodeAll, quorin::tier::Mode mode) {
  quorin::fuzzing::setStandardInput(input, inputSize);
  if (::ftruncate(gOut, 0) != 0 || ::lseek(gOut, 0, SEEK_SET) != 0) std::abort();
  Outcome o;
  auto program = std::make_unique<quorin::Program>(std::make_unique<quorin::Tokeniser>(source));
  try {
    program->decodeAt(0);
    if (decodeAll) {
      try {
        for (std::uint32_t p = 1;; ++p) program->decodeAt(p);
      } catch (const quorin::FatalError&) {
        // The end of the program, or what stands there: raised again when
        // the run reaches it.
      }
    }
    quorin::VMState state(*program, kValueLimit, kCallLimit);
    state.tierMode = mode;
    try {
      quorin::vm(state);
      o.end = "End: " + std::to_string(state.valstack.size()) + " values, " +
              std::to_string(state.callstack.size()) + " calls, heap " + state.memory.lengthText();
      for (const quorin::Value* v = state.valstack.base(); v != state.valstack.top(); ++v) {
        o.end += v->isSmall() ? " " + std::to_string(v->smallValue()) : std::string(" boxed");
      }
    } catch (const quorin::FatalError& e) {
      o.end = quorin::fuzzing::renderedCompletely(e);
    }
  } catch (const quorin::FatalError& e) {
    o.end = quorin::fuzzing::renderedCompletely(e);
  } catch (const std::bad_alloc&) {
    o.end = "out of memory";
  }
  o.stepLimit = o.end.find(quorin::msg::kStepLimit) != std::string::npos;
  quorin::flushOutQuietly();
  quorin::fuzzing::drainStandardInput();
  const off_t size = ::lseek(gOut, 0, SEEK_END);
  o.output.resize(static_cast<std::size_t>(size));
  if (size > 0 && ::pread(gOut, o.output.data(), o.output.size(), 0) != size) std::abort();
  return o;
}

[[noreturn]] void disagree(const char* what, const Outcome& off, const Outcome& forced) {
  std::fprintf(stderr, "tier disagrees (%s)\n-- off: %zu bytes, %s\n-- forced: %zu bytes, %s\n", what,
               off.output.size(), off.end.c_str(), forced.output.size(), forced.end.c_str());
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mp_set_memory_functions(gmpAllocate, gmpReallocate, gmpFree);
  gOut = ::memfd_create("quorin-out", 0);
  if (gOut < 0 || ::dup2(gOut, STDOUT_FILENO) < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t head = nul ? static_cast<std::size_t>(nul - data) : size;
  const std::uint8_t* input = nul ? nul + 1 : data + size;
  std::size_t inputSize = static_cast<std::size_t>(data + size - input);
  if (inputSize > kMaxInput) inputSize = kMaxInput;

  std::string source;
  if (head > 0 && data[0] == '!') {
    source.assign(reinterpret_cast<const char*>(data + 1), head - 1);
  } else {
    const quorin::asmtext::Assembly assembled = quorin::asmtext::assemble(describe(data, head));
    if (!assembled.ok()) return 0;
    source = assembled.program;
  }
  const bool decodeAll = inputSize > 0 && (input[0] & 1u) != 0;
  const Outcome off = runOnce(source, input, inputSize, decodeAll, quorin::tier::Mode::Off);
  const Outcome forced = runOnce(source, input, inputSize, decodeAll, quorin::tier::Mode::Force);
  if (off.stepLimit || forced.stepLimit) {
    const std::size_t common = std::min(off.output.size(), forced.output.size());
    if (off.output.compare(0, common, forced.output, 0, common) != 0) disagree("output before the step bound", off, forced);
    return 0;
  }
  if (off.output != forced.output) disagree("output", off, forced);
  if (off.end != forced.end) disagree("end", off, forced);
  return 0;
}
