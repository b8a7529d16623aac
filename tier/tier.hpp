#pragma once
// The compiling tier: hot code runs as machine code, exactly as the run
// loop would run it.
//
// A region is compiled from an entry position: every instruction reachable
// from there through decoded instructions and resolved transfers, up to a
// bound. Compiled code performs only the fast path of each instruction
// (small values, the stack entries present, heap cells in the flat array
// and holding small values, transfers already resolved). On anything else
// it returns to the run loop at exactly that instruction, with the value
// stack, the call stack and the heap as the run loop would have them
// there, and the run loop performs the instruction itself. Compiled code
// allocates nothing and raises nothing; the one function it calls is the
// run loop's OutputChar of a small code (Context::putChar), which raises
// nothing either: a refused write is handed back as an exit at that
// OutputChar, where the run loop raises it.
//
// The tier reads the decoded instructions and never asks for more: a
// position not decoded yet is an exit.
#include <cstdint>
#include <memory>

#include "isa/instruction.hpp"
#include "numbers/value.hpp"

namespace quorin::tier {

// What compiled code reads and writes of the machine. The run loop fills it
// before entering and takes it back after: the stack top, the heap's
// readable length and logical length, the call-stack top, the step budget
// and the position to go on from.
struct Context {
  Value* sp;             // one past the top entry
  Value* stackBase;      // the bottom entry
  Value* stackEnd;       // one past the last entry there is room for
  Value* cells;          // the heap's flat array
  // Cells below this are stored into in place (none while a pending
  // retrieval holds the heap: the run loop then saves the old values).
  std::uint64_t storeLimit;
  std::uint64_t readable;  // cells the flat array answers for
  std::uint64_t length;    // the heap's logical length (when readable grows)
  std::uint32_t* callTop;
  std::uint32_t* callBase;
  std::uint32_t* callEnd;
  // Fuzzing builds bound the run: compiled code takes the length of each
  // block from this budget and returns to the run loop before it runs out.
  std::uint64_t steps;
  // Standard input's unread buffered bytes: ReadChar takes them while
  // there are any, and moves `inputNext` on.
  const unsigned char* inputNext;
  const unsigned char* inputEnd;
  // OutputChar of a code from 0 to 1114111: true when its byte is written
  // and flushed; false when nothing is written and the run loop is to
  // perform that OutputChar (bytes already buffered, or a refused write,
  // which the run loop's own flush of the byte then raises).
  bool (*putChar)(std::uint32_t code);
  std::uint32_t pc;        // set by compiled code: where the run goes on
  // Boxed values in the flat array. With none, a store's old value is
  // small without being read: a store does not wait for its cell's cache
  // line, nor touch its page (mapping the zero page) before writing it.
  // Compiled code stores only small values, so none arrive while it runs.
  std::uint64_t boxedCells;
};

using Entry = void (*)(Context*);

// Whether the run loop uses the tier: not at all, for code that runs often
// (transfers to a label, counted in the label's instruction), or at every
// position it can (test builds, where everything is compiled on first
// execution).
enum class Mode : std::uint8_t { Off, Auto, Force };

// Transfers to a label before the code after it is compiled. Compiling a
// region costs about 250 microseconds for a loop of six instructions and
// 500 for sixty, while the run loop spends about 8 and 60 nanoseconds on
// one pass of them: at 5000 passes, the time interpreted before compiling
// is of the order of the compile time, so a loop that stops soon after
// loses little and one that goes on gains almost all.
inline constexpr std::uint64_t kHotTransfers = 5000;
// The most positions one region covers; fewer when everything is compiled
// on first execution (each position then starts a region of its own, and
// the register allocator's time grows faster than a region's size).
inline constexpr std::uint32_t kMaxRegionPositions = 2048;
inline constexpr std::uint32_t kMaxForcedRegionPositions = 256;
// The most times one region is compiled, each time covering more.
inline constexpr std::uint32_t kMaxCompiles = 16;
// The most bytes of compiled code in all; beyond this, code stays
// interpreted.
inline constexpr std::size_t kMaxCodeBytes = std::size_t{32} << 20;

class Tier {
 public:
  // `countSteps`: compiled code keeps to the step budget of Context.
  // `maxPositions`: the most positions of one region.
  Tier(bool countSteps, std::uint32_t maxPositions);
  Tier(const Tier&) = delete;
  Tier& operator=(const Tier&) = delete;
  ~Tier();

  // The compiled region that starts at `position`, compiled now if it has
  // not been: `code` holds `decoded` decoded instructions. Null when the
  // tier will not compile there (nothing to compile, or the bound on
  // compiled code is reached). A region that stopped at a position not
  // decoded or a transfer not resolved is compiled again once more of the
  // program is decoded; `final` says that this one stays.
  struct Found {
    Entry entry;
    bool final;
  };
  Found entryAt(const Instr* code, std::uint32_t decoded, std::uint32_t position);

  // Seconds spent compiling, and bytes of code, so far.
  double compileSeconds() const;
  std::size_t codeBytes() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorin::tier
