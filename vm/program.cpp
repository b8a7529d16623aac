#include "vm/program.hpp"

#include "driver/messages.hpp"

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
    case Tail::Ended: throw FatalError::errorCall(msg::kIndexTooLarge);
    case Tail::Unrecognised: throw FatalError::errorCall(msg::kUnrecognisedInput);
    case Tail::CutOff: raise(tailFault_);
    case Tail::Open: break;
  }
  throw FatalError::errorCall(msg::kIndexTooLarge);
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
  if (position > 0) {
    Instr& previous = code_[position - 1];
    // The fused pushes take a small number only; the rest stay apart.
    const bool bigPush = previous.op == Opcode::Push && !previous.pushValue().isSmall();
    const Opcode fused = fusedOp(previous.op, d.instr.op);
    if (fused != Opcode::Fetch && !bigPush) previous.op = fused;
  }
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
        throw FatalError::userError(std::move(reason));
      }
      raiseTail();
    }
  }
}

}  // namespace quorin
