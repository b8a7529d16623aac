#include "vm/program.hpp"

#include "base/messages.hpp"

namespace quorin {

Program::Program(std::unique_ptr<Tokeniser> tokens)
    : tokens_(std::move(tokens)), decoder_(*tokens_, labels_) {
  code_.push_back(Instr{});
}

Program::~Program() {
  for (const Instr& i : code_) {
    if (i.op != Opcode::Fetch && info(i.op).arg == ArgKind::Number) release(i.pushValue());
  }
}

void Program::raiseTail() const {
  switch (tail_) {
    case Tail::Ended: throw FatalError::errorCall(msg::kIndexTooLarge).because(Cause::PastTheEnd);
    case Tail::Unrecognised: throw FatalError::errorCall(msg::kUnrecognisedInput).because(Cause::UnrecognisedInput);
    case Tail::CutOff: raise(tailFault_);
    case Tail::Open: break;
  }
  throw FatalError::errorCall(msg::kIndexTooLarge).because(Cause::PastTheEnd);
}

bool Program::coversRow(const FusedRow& row, std::uint32_t start) const {
  for (std::uint8_t k = 0; k < row.length; ++k) {
    const Instr& instr = code_[start + k];
    if (languageOp(instr.op) != row.parts[k]) return false;
    // Fused forms take their pushed constants as words.
    if (row.parts[k] == Opcode::Push && !instr.pushValue().isSmall()) return false;
  }
  return true;
}

void Program::fuse(std::uint32_t position) {
  // Every row that ends at the instruction just decoded is tried. A row
  // that matches is longer than any form already at its first position
  // (that one ended before this instruction), so it takes the position.
  // Any choice is sound: a form performs exactly the instructions it
  // covers, and every position keeps an opcode that performs it.
  if (!isLanguageOp(code_[position].op)) return;
  const auto last = static_cast<std::size_t>(code_[position].op);
  for (std::uint8_t k = kFusedRowsByLast.start[last]; k < kFusedRowsByLast.start[last + 1]; ++k) {
    const FusedRow& row = kFusedRows[kFusedRowsByLast.rows[k]];
    if (row.length > position + 1) continue;
    const std::uint32_t start = position + 1 - row.length;
    if (coversRow(row, start)) code_[start].op = row.op;
  }
}

bool Program::decodeOne() {
  if (tail_ != Tail::Open) return false;
  const Decoded d = decoder_.next();
  switch (d.status) {
    case DecodeStatus::EndOfProgram:
      tail_ = Tail::Ended;
      return false;
    case DecodeStatus::Unrecognised:
      tail_ = Tail::Unrecognised;
      return false;
    case DecodeStatus::Decoded:
      break;
  }
  const std::uint32_t position = decodedCount();
  if (position >= kMaxPositions) {
    if (d.instr.op == Opcode::Push) release(d.instr.pushValue());
    throw FatalError::errorCall(msg::kProgramTooLong);
  }
  code_.back() = d.instr;
  code_.push_back(Instr{});
  fuse(position);
  if (d.instr.op == Opcode::Label && d.instr.label != kBrokenLabel) labels_.define(d.instr.label, position);
  if (d.cutOff) {
    tail_ = Tail::CutOff;
    tailFault_ = d.cutOffFault;
  }
  return true;
}

void Program::decodeAt(std::uint32_t position) {
  while (decodedCount() <= position) {
    if (!decodeOne()) raiseTail();
  }
}

std::uint32_t Program::findLabel(LabelId label) {
  // A label cut off by the end of the text stands in the last decoded
  // position; the search reaches it and needs it.
  if (label == kBrokenLabel) raise(Fault::ParseStr);
  for (;;) {
    const std::uint32_t found = labels_.firstDefinition(label);
    if (found != LabelTable::kNoPosition) return found;
    if (!decodeOne()) {
      if (tail_ == Tail::Ended) {
        std::string reason(msg::kUndefinedLabel);
        reason += labels_.name(label);
        reason += msg::kUndefinedLabelClose;
        throw FatalError::userError(std::move(reason)).because(Cause::UndefinedLabel);
      }
      raiseTail();
    }
  }
}

}  // namespace quorin
