#pragma once
// The instruction decoder: reads one instruction's opcode and literal from
// the token stream each time it is asked. It reports what it found instead
// of raising; the program raises at the moment the run asks for a position.
#include <cstdint>

#include "front/tokeniser.hpp"
#include "isa/instruction.hpp"
#include "isa/labels.hpp"

namespace quorin {

enum class DecodeStatus : std::uint8_t {
  Decoded,       // `instr` holds the next instruction
  EndOfProgram,  // no token left where an instruction would start
  Unrecognised,  // the tokens are not the start of any opcode, or end inside one
};

struct Decoded {
  DecodeStatus status = DecodeStatus::EndOfProgram;
  Instr instr;
  // Set when the instruction's literal ran to the end of the text: the
  // failure raised when the literal or the next position is needed.
  bool cutOff = false;
  Fault cutOffFault = Fault::ParseNum;
};

class Decoder {
 public:
  Decoder(Tokeniser& tokens, LabelTable& labels) : tokens_(tokens), labels_(labels) {}

  Decoded next();

 private:
  Tokeniser& tokens_;
  LabelTable& labels_;
};

}  // namespace quorin
