#pragma once
// What the debugger remembers of a run as it goes, instruction by
// instruction, from the machine as the hook sees it before each one: the
// instruction that made each value still unknown (a pending or failed
// result, a pending Retrieve, a ReadNum's number) and, for a read, its
// address or its input line; and the last write to each heap cell. It is
// the debugger's knowledge only: the machine computes nothing for it.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/fatal.hpp"
#include "input_log.hpp"
#include "program_text.hpp"
#include "vm/machine.hpp"

namespace quorin::debugger {

// The instruction that made a value.
struct Origin {
  std::uint64_t step = 0;      // instructions performed before it in the run
  std::uint32_t position = 0;
  Opcode op = Opcode::End;
  std::string operands;        // the operands, where short enough to show
  bool rightIsZero = false;    // an Infix whose right operand was 0
  std::uint32_t left = 0;      // the operands' own origins (0: none)
  std::uint32_t right = 0;
  std::size_t inputLine = 0;   // ReadNum: its line's number in the input
  std::string lineText;        //          and the line itself
  std::string address;         // Retrieve, ReadNum: the cell
};

// A machine value as it was seen, kept cheaply: a small one as its number,
// another as its text (made only then).
struct Seen {
  bool small = true;
  std::int64_t number = 0;
  std::string text;
  // Takes `v`, making text only for a value that is not small.
  void set(Value v, bool cell = false);
  std::string shown() const { return small ? std::to_string(number) : text; }
};

struct Write {
  std::uint64_t step = 0;
  std::uint32_t position = 0;
  Seen replacedValue;
  std::string replaced() const { return replacedValue.shown(); }
};

class History {
 public:
  // The most origins and written cells kept (about 100 bytes each); past
  // them, new ones are not recorded (and `cut()` says so).
  static constexpr std::size_t kMostOrigins = 1u << 18;
  static constexpr std::size_t kMostWrites = 1u << 18;

  void startRun();
  // Before each instruction: finishes what the previous one did, then
  // notes what this one is about to do.
  void before(const VMState& s, const ProgramText& text, const InputLog& input);
  std::uint64_t steps() const { return steps_; }

  // The origin of the value that the failing instruction needed, the one
  // that made the failure `cause` (or nothing known).
  const Origin* culprit(const VMState& s, const ProgramText& text, Cause cause) const;
  // The last write to a cell in this run, if any was seen.
  const Write* lastWrite(std::uint64_t address) const;
  bool cut() const { return cut_; }
  // The memory the records take, roughly.
  std::size_t bytes() const;

 private:
  std::uint32_t newOrigin(Origin o);
  void finishPrevious(const VMState& s, const InputLog& input);
  void recordWrite(const VMState& s, std::uint64_t address, std::uint32_t position);
  void commitWrite();
  // Kept in step with the stack; a mismatch (a run ended and begun anew)
  // forgets the origins above the common part.
  void fitShadow(std::size_t size) {
    if (shadow_.size() != size) [[unlikely]] refitShadow(size);
  }
  void refitShadow(std::size_t size);
  Write* writeAt(std::uint64_t address, bool create);
  const Origin* findCulprit(std::uint32_t at, Cause cause) const;

  std::uint64_t steps_ = 0;
  // One origin number per value stack entry (0: none), bottom first.
  std::vector<std::uint32_t> shadow_;
  // The origins of the entries that the latest instruction needed.
  std::uint32_t needed_[2] = {0, 0};
  std::size_t neededCount_ = 0;
  std::unordered_map<std::uint64_t, std::uint32_t> cellOrigins_;
  std::vector<Origin> origins_;  // origin n is origins_[n - 1]
  // Writes to the low cells by address, the others by a map.
  std::vector<Write> lowWrites_;
  std::vector<bool> lowWritten_;
  std::unordered_map<std::uint64_t, Write> writes_;
  std::size_t writeCount_ = 0;
  // The write of the instruction about to be performed.
  bool writing_ = false;
  std::uint64_t writeAddress_ = 0;
  Write write_;
  bool cut_ = false;

  // The instruction whose effect the next look finishes.
  bool open_ = false;
  Opcode op_ = Opcode::End;
  std::uint32_t position_ = 0;
  std::uint32_t leftOrigin_ = 0;
  std::uint32_t rightOrigin_ = 0;
  Seen left_, right_;
  bool rightIsZero_ = false;
  std::optional<std::uint64_t> address_;
  Seen addressSeen_;
  std::size_t inputBefore_ = 0;
};

}  // namespace quorin::debugger
