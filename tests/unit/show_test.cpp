// Textual forms of instructions.
#include <gtest/gtest.h>

#include "isa/instruction.hpp"
#include "isa/labels.hpp"
#include "tests/unit/numbers.hpp"

namespace quorin {
namespace {

using testing_support::num;

// Whole strings are compared, so the brackets around a negative argument, the quotes around a
// label and its escapes all count: a tab and a space come out as \t and a plain space.
TEST(Show, EveryFormIsExact) {
  LabelTable labels;
  const LabelId empty = labels.intern("");
  const LabelId tabSpace = labels.intern("\t ");
  const LabelId spaces = labels.intern("  ");
  struct Case {
    Instr instr;
    std::string text;
  };
  // A Push carries its argument as raw bits in the last field; its label field holds kBrokenLabel,
  // which must not make show throw here.
  auto push = [](Value v) { return Instr{Opcode::Push, kBrokenLabel, v.bits}; };
  // The target stays kUnresolved: the text comes from the label's entry in the table, not from a
  // position.
  auto labelled = [](Opcode op, LabelId l) { return Instr{op, l, kUnresolved}; };
  const Value big = num("1267650600228229401496703205376");  // 2^100
  const Value negBig = num("-1267650600228229401496703205376");
  const Case cases[] = {
      {push(Value::small(0)), "Push 0"},
      {push(Value::small(42)), "Push 42"},
      {push(Value::small(-7)), "Push (-7)"},
      {push(big), "Push 1267650600228229401496703205376"},
      {push(negBig), "Push (-1267650600228229401496703205376)"},
      {Instr{Opcode::Modulo}, "Infix Modulo"},
      {Instr{Opcode::Plus}, "Infix Plus"},
      {labelled(Opcode::Jump, empty), "Jump \"\""},
      {labelled(Opcode::IfNegative, tabSpace), "If Negative \"\\t \""},
      {labelled(Opcode::IfZero, spaces), "If Zero \"  \""},
      {labelled(Opcode::Label, spaces), "Label \"  \""},
      {labelled(Opcode::Call, spaces), "Call \"  \""},
      {Instr{Opcode::Store}, "Store"},
      {Instr{Opcode::Retrieve}, "Retrieve"},
      {Instr{Opcode::Return}, "Return"},
      {Instr{Opcode::End}, "End"},
      {Instr{Opcode::Dup}, "Dup"},
      {Instr{Opcode::ReadNum}, "ReadNum"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(c.instr, labels), c.text);
  // The instructions hold only copies of the bits, so these two owned values must outlive the loop
  // above.
  release(big);
  release(negBig);
}

TEST(Show, ABrokenArgumentRaisesItsOwnFailure) {
  LabelTable labels;
  // The same kBrokenLabel that a Push ignores must raise here, because IfZero prints its label.
  const Instr cutOffLabel{Opcode::IfZero, kBrokenLabel, kUnresolved};
  EXPECT_THROW(show(cutOffLabel, labels), FatalError);
  const Instr noSign{Opcode::Push, kBrokenLabel, failureValue(Fault::EmptyList).bits};
  try {
    show(noSign, labels);
    // Without this, a show that returned normally would pass the test unnoticed.
    ADD_FAILURE() << "showed a Push without a sign";
  } catch (const FatalError& e) {
    EXPECT_EQ(renderFatal(e), renderFatal(faultError(Fault::EmptyList)));
  }
}

}  // namespace
}  // namespace quorin
