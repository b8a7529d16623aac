#pragma once
// The program: the instructions decoded so far, in a growing array indexed
// by position, followed by one Fetch entry that asks the decoder for the
// next position when the run reaches it. Labels are resolved against the
// first `Label` of each label; a search that misses decodes further.
#include <cstdint>
#include <memory>

#include "front/decoder.hpp"
#include "front/tokeniser.hpp"
#include "isa/instruction.hpp"
#include "isa/labels.hpp"
#include "vm/instruction_array.hpp"

namespace quorin {

class Program {
 public:
  // Positions are 32-bit; the last value is kept for "unresolved".
  static constexpr std::uint32_t kMaxPositions = 0xFFFFFFFEu;

  explicit Program(std::unique_ptr<Tokeniser> tokens);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();

  // The decoded instructions; the entry after the last one is a Fetch.
  // Valid until the next call that decodes.
  const Instr* code() const { return code_.data(); }
  Instr* mutableCode() { return code_.data(); }
  std::uint32_t decodedCount() const { return static_cast<std::uint32_t>(code_.size() - 1); }

  // Makes `position` (the first undecoded one) available, or raises what
  // stands there: the failure of the previous literal, "Unrecognised
  // input", or "index too large" past the end of the program.
  void decodeAt(std::uint32_t position);

  // The position of the first `Label` defining `label`, decoding as far as
  // needed; raises "Undefined label (...)" or a decoding failure on the way.
  std::uint32_t findLabel(LabelId label);

  const LabelTable& labels() const { return labels_; }

 private:
  enum class Tail : std::uint8_t { Open, Ended, Unrecognised, CutOff };

  // Decodes one more position; false when the decoded program has ended.
  bool decodeOne();
  // Rewrites the first position of each fused form that the instruction at
  // `position` completes.
  void fuse(std::uint32_t position);
  // True when the positions from `start` hold the instructions of `row`.
  bool coversRow(const FusedRow& row, std::uint32_t start) const;
  [[noreturn]] void raiseTail() const;

  std::unique_ptr<Tokeniser> tokens_;
  LabelTable labels_;
  Decoder decoder_;
  InstructionArray code_;
  Tail tail_ = Tail::Open;
  Fault tailFault_ = Fault::ParseNum;
};

}  // namespace quorin
