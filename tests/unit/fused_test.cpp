// The fused-form table: every row is built by the decoder from the
// instructions it lists, and a row with a large Push is not, so a row that
// can never be built fails here.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "front/tokeniser.hpp"
#include "isa/instruction.hpp"
#include "isa/tokens.hpp"
#include "vm/program.hpp"

namespace quorin {
namespace {

// The source of one instruction: its opcode, then a literal when it takes
// one (the number 1, or beyond the inline range; the label of one space).
std::string sourceOf(Opcode op, bool largePush) {
  const OpcodeInfo& i = kOpcodeInfo[static_cast<int>(op)];
  std::string letters(i.tokens);
  switch (i.arg) {
    case ArgKind::None: break;
    case ArgKind::Number: letters += largePush ? "A" + std::string(70, 'B') + "C" : "ABC"; break;
    case ArgKind::Label: letters += "AC"; break;
  }
  return charsOfLetters(letters);
}

// The opcode at position 0 once the row's instructions and an End are decoded.
Opcode firstOpcodeOf(const FusedRow& row, int largePushAt) {
  std::string text;
  for (std::uint8_t k = 0; k < row.length; ++k) text += sourceOf(row.parts[k], k == largePushAt);
  text += charsOfLetters("CCC");
  Program program(std::make_unique<Tokeniser>(text));
  program.decodeAt(row.length);
  return program.code()[0].op;
}

std::string nameOf(const FusedRow& row) {
  std::string name;
  for (std::uint8_t k = 0; k < row.length; ++k) {
    if (k > 0) name += "; ";
    name += kOpcodeInfo[static_cast<int>(row.parts[k])].text;
  }
  return name;
}

TEST(FusedTable, EveryRowIsBuiltFromItsInstructions) {
  for (const FusedRow& row : kFusedRows) {
    EXPECT_EQ(firstOpcodeOf(row, -1), row.op) << nameOf(row);
    EXPECT_EQ(span(row.op), row.length) << nameOf(row);
    EXPECT_EQ(languageOp(row.op), row.parts[0]) << nameOf(row);
  }
}

TEST(FusedTable, NoRowTakesALargePush) {
  int rowsWithPush = 0;
  for (const FusedRow& row : kFusedRows) {
    for (std::uint8_t k = 0; k < row.length; ++k) {
      if (row.parts[k] != Opcode::Push) continue;
      ++rowsWithPush;
      // Position 0 may still take a shorter form that leaves the large
      // Push out, but never this row.
      EXPECT_NE(firstOpcodeOf(row, k), row.op) << nameOf(row) << ", large Push at " << int{k};
    }
  }
  EXPECT_GT(rowsWithPush, 0);
}

TEST(FusedTable, TheLaterPositionsKeepTheirInstructions) {
  // Push 1; Push 1; Retrieve; Infix Minus; If Zero: position 0 takes the
  // whole row, position 1 the longest row starting there.
  const std::string text = sourceOf(Opcode::Push, false) + sourceOf(Opcode::Push, false) +
                           sourceOf(Opcode::Retrieve, false) + sourceOf(Opcode::Minus, false) +
                           sourceOf(Opcode::IfZero, false) + charsOfLetters("CCC");
  Program program(std::make_unique<Tokeniser>(text));
  program.decodeAt(5);
  EXPECT_EQ(program.code()[0].op, Opcode::PushPushRetrieveMinusIfZero);
  EXPECT_EQ(program.code()[1].op, Opcode::PushRetrieveMinusIfZero);
  EXPECT_EQ(program.code()[2].op, Opcode::Retrieve);
  EXPECT_EQ(program.code()[3].op, Opcode::MinusIfZero);
  EXPECT_EQ(program.code()[4].op, Opcode::IfZero);
  EXPECT_EQ(program.code()[5].op, Opcode::End);
}

}  // namespace
}  // namespace quorin
