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
    case Tail::Ended: throw FatalError::errorCall(msg::kIndexTooLarge);
    case Tail::Unrecognised: throw FatalError::errorCall(msg::kUnrecognisedInput);
    case Tail::CutOff: raise(tailFault_);
    case Tail::Open: break;
  }
  throw FatalError::errorCall(msg::kIndexTooLarge);
}

void Program::fuse(std::uint32_t position) {
  // The instruction just decoded may complete a fused opcode that starts as
  // far back as the longest first part of one; the longest wins. The fused pushes take
  // small numbers only. Any choice is sound: a fused opcode at a position
  // performs exactly the instructions it covers, and every position keeps
  // an opcode that performs it, for the paths that reach it directly.
  const Opcode next = code_[position].op;
  static constexpr std::uint32_t kLongestFirst = longestFirstSpan();
  for (std::uint32_t back = kLongestFirst; back >= 1; --back) {
    if (back > position) continue;
    Instr& start = code_[position - back];
    if (span(start.op) != back) continue;
    if (languageOp(start.op) == Opcode::Push && !start.pushValue().isSmall()) continue;
    const Opcode fused = fusedOp(start.op, next);
    if (fused != Opcode::Fetch) {
      start.op = fused;
      // The (fused) push that ends just before may take the new fused
      // opcode as its second.
      const std::uint32_t first = position - back;
      for (std::uint32_t b = 1; b <= 2 && b <= first; ++b) {
        Instr& before = code_[first - b];
        if (span(before.op) != b) continue;
        const Opcode wider = fusedOp(before.op, fused);
        if (wider != Opcode::Fetch && before.pushValue().isSmall()) {
          before.op = wider;
          break;
        }
      }
      return;
    }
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
        throw FatalError::userError(std::move(reason));
      }
      raiseTail();
    }
  }
}

}  // namespace quorin
