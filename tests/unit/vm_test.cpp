// The run loop's own limits, at the limit and one past it, with small
// limits standing in for the real ones.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "isa/tokens.hpp"
#include "base/messages.hpp"
#include "vm/machine.hpp"

namespace quorin {
namespace {

std::string bytesOf(std::string_view letters) {
  return charsOfLetters(letters);
}

// Runs a program given as token letters; "end" or the failure's text.
std::string run(const std::string& letters, std::size_t valueLimit, std::size_t callLimit) {
  Program program(std::make_unique<Tokeniser>(bytesOf(letters)));
  try {
    program.decodeAt(0);
    VMState state(program, valueLimit, callLimit);
    vm(state);
    return "end";
  } catch (const FatalError& e) {
    return renderFatal(e);
  }
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A label literal for i: its binary digits as A and B, then the terminator.
std::string label(int i) {
  std::string l;
  for (; i > 0; i /= 2) l += (i % 2) ? 'B' : 'A';
  return l + "AC";
}

const std::string kPushOne = "AAABC";
const std::string kEnd = "CCC";

TEST(Limits, TheValueStackHoldsExactlyItsLimit) {
  EXPECT_EQ(run(repeat(kPushOne, 100) + kEnd, 100, 10), "end");
  EXPECT_EQ(run(repeat(kPushOne, 101) + kEnd, 100, 10),
            std::string(msg::kValueStackFull) + "100 entries");
  // Dup grows the stack like Push, and so does Dup before If, fused or not.
  EXPECT_EQ(run(repeat(kPushOne, 100) + "ACA" + kEnd, 100, 10),
            std::string(msg::kValueStackFull) + "100 entries");
  EXPECT_EQ(run(repeat(kPushOne, 100) + "ACA" + "CBA" + label(1) + kEnd, 100, 10),
            std::string(msg::kValueStackFull) + "100 entries");
  // A fused Push and Infix at a full stack fails at the Push, as unfused.
  EXPECT_EQ(run(repeat(kPushOne, 100) + kPushOne + "BAAB" + kEnd, 100, 10),
            std::string(msg::kValueStackFull) + "100 entries");
}

TEST(Limits, CallsInProgressAreLimited) {
  // Call 1; Label 1; Call 2; Label 2; ... End: n calls in progress.
  auto nested = [](int n) {
    std::string p;
    for (int i = 1; i <= n; ++i) p += "CAB" + label(i) + "CAA" + label(i);
    return p + kEnd;
  };
  EXPECT_EQ(run(nested(50), 10, 50), "end");
  EXPECT_EQ(run(nested(51), 10, 50), std::string(msg::kCallStackFull) + "50");
  // A call to an undefined label at the limit reports the label. Its
  // string is the reverse of the tokens' order.
  const std::string undefined = "CAB" + label(1) + "CAA" + label(1) + "CAB" + label(7) + kEnd;
  EXPECT_EQ(run(undefined, 10, 1), "user error\nReason: Undefined label ( \t\t\t)\n");
}

// What made each failure is carried by the error itself, whatever its text.
TEST(Causes, EachFailureNamesWhatMadeIt) {
  const std::string push1 = "AAABC", push0 = "AAAAC", pushMinus1 = "AABBC", push5 = "AAABABC";
  const std::string divide = "BABA", outNum = "BCAB", outChr = "BCAA", store = "BBA", retrieve = "BBB";
  const struct {
    std::string letters;
    Cause cause;
  } cases[] = {
      {"ACA" + kEnd, Cause::CantDo},
      {"CAC" + label(1) + kEnd, Cause::UndefinedLabel},
      {push1, Cause::PastTheEnd},
      {push1 + push0 + divide + outNum + kEnd, Cause::DivideByZero},
      {push1 + push0 + divide + push1 + "BAAA" + outNum + kEnd, Cause::DivideByZero},
      {pushMinus1 + outChr + kEnd, Cause::BadChr},
      {pushMinus1 + push1 + store + kEnd, Cause::NegativeStore},
      {push5 + retrieve + outNum + kEnd, Cause::IndexTooLarge},
      {pushMinus1 + retrieve + outNum + kEnd, Cause::NegativeIndex},
      {"AAC" + outNum + kEnd, Cause::EmptyList},
      {push1 + "BCC", Cause::UnrecognisedInput},
      {repeat(kPushOne, 11) + kEnd, Cause::Other},
  };
  for (const auto& c : cases) {
    Program program(std::make_unique<Tokeniser>(bytesOf(c.letters)));
    std::optional<Cause> found;
    try {
      program.decodeAt(0);
      VMState state(program, 10, 10);
      vm(state);
    } catch (const FatalError& e) {
      found = e.cause();
    }
    EXPECT_EQ(found, c.cause) << c.letters;
  }
}

}  // namespace
}  // namespace quorin
