// The program's instruction array, through the program: a long run of
// instructions, decoded one by one, keeps every one of them as the array
// grows many times over.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "front/tokeniser.hpp"
#include "isa/instruction.hpp"
#include "isa/tokens.hpp"
#include "vm/program.hpp"

namespace quorin {
namespace {

// Push n: the opcode's tokens, then n's sign and binary digits.
std::string pushOf(std::uint32_t n) {
  std::string letters(kOpcodeInfo[static_cast<int>(Opcode::Push)].tokens);
  letters += 'A';
  std::string digits;
  for (; n != 0; n >>= 1) digits.insert(digits.begin(), (n & 1) != 0 ? 'B' : 'A');
  return letters + digits + 'C';
}

TEST(ProgramArray, KeepsEveryInstructionAsItGrows) {
  constexpr std::uint32_t kCount = 5000;  // far past the array's first capacity
  std::string letters;
  for (std::uint32_t k = 0; k < kCount; ++k) letters += pushOf(k * 7 + 1);
  letters += "CCC";
  Program program(std::make_unique<Tokeniser>(charsOfLetters(letters)));
  program.decodeAt(kCount);
  ASSERT_EQ(program.decodedCount(), kCount + 1);
  for (std::uint32_t k = 0; k < kCount; ++k) {
    ASSERT_EQ(languageOp(program.code()[k].op), Opcode::Push) << k;
    ASSERT_EQ(program.code()[k].pushValue().bits, Value::small(k * 7 + 1).bits) << k;
  }
  EXPECT_EQ(program.code()[kCount].op, Opcode::End);
  EXPECT_EQ(program.code()[kCount + 1].op, Opcode::Fetch);
}

}  // namespace
}  // namespace quorin
