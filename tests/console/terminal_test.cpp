// Standard input, output and error at a pseudo-terminal: line buffering in
// the stream description, prompts shown before a read waits, reads that
// return as soon as the terminal delivers a line, and the interrupt key.
// The child's terminal is its own; the test's standard input is not used.
#include <gtest/gtest.h>

#include <string>

#include "child.hpp"
#include "driver/interrupt.hpp"
#include "base/messages.hpp"

namespace quorin::testing {
namespace {

constexpr int kArrives = 10000;
constexpr int kQuiet = 300;
constexpr std::string_view kEndOfInputKey = "\x04";
constexpr std::string_view kInterruptKey = "\x03";

// What the terminal shows after `before` when the read fails at the end of
// input.
std::string withLineModeEof(std::string before, std::string_view action) {
  before += msg::kFailHeader;
  before += "end of file\nAction: ";
  before += action;
  before += "\nHandle: {loc=<stdin>,type=readable,binary=False,buffering=line}\nFile: <stdin>\n\n";
  return before;
}

TEST(Terminal, EndOfInputShowsLineBuffering) {
  for (const InputInstruction& c : kInputInstructions) {
    SCOPED_TRACE(c.instruction);
    ProgramFile program("Push 63\nOutputChar\nPush 0\n" + std::string(c.instruction) + "\nEnd\n");
    Child child = Child::atTerminal(program.path(), {});
    child.readOut(1, kArrives);
    ASSERT_EQ(child.out(), "?");
    child.type(kEndOfInputKey);  // at the start of a line: the end of input
    child.readToEnd(kArrives);
    EXPECT_EQ(child.out(), withLineModeEof("?", c.action));
    EXPECT_EQ(child.waitStatus(kArrives), 1);
  }
}

TEST(Terminal, PromptComesBeforeTheWaitAndALineEndsTheWait) {
  // ">" then ReadChar, then the byte that was read.
  ProgramFile program("Push 62\nOutputChar\nPush 0\nReadChar\nPush 0\nRetrieve\nOutputChar\nEnd\n");
  Child child = Child::atTerminal(program.path(), {});
  child.readOut(1, kArrives);
  EXPECT_EQ(child.out(), ">") << "the prompt is not shown before the input is typed";
  child.readOut(2, kQuiet);
  EXPECT_EQ(child.out(), ">");
  EXPECT_TRUE(child.running());
  child.type("q\n");  // the terminal stays open: the read refills quickly
  child.readOut(2, kArrives);
  EXPECT_EQ(child.out(), ">q");
  EXPECT_EQ(child.waitStatus(kArrives), 0);
}

TEST(Terminal, ALastLineWithoutLineFeedEndsAtTheEndOfInput) {
  ProgramFile program(
      "Push 62\nOutputChar\nPush 0\nReadNum\nPush 0\nRetrieve\nOutputNum\nPush 33\nOutputChar\nEnd\n");
  Child child = Child::atTerminal(program.path(), {});
  // Typing waits for the prompt, so that the terminal no longer echoes.
  child.readOut(1, kArrives);
  ASSERT_EQ(child.out(), ">");
  // "12" and the end-of-input key in the middle of a line deliver "12"; the
  // line goes on until the key comes again at its start.
  child.type("12");
  child.type(kEndOfInputKey);
  child.readOut(2, kQuiet);
  EXPECT_EQ(child.out(), ">");
  EXPECT_TRUE(child.running());
  child.type(kEndOfInputKey);
  child.readToEnd(kArrives);
  EXPECT_EQ(child.out(), ">12!");
  EXPECT_EQ(child.waitStatus(kArrives), 0);
}

TEST(Terminal, InterruptKeyEndsAWaitingRead) {
  ProgramFile program("Push 119\nOutputChar\nPush 0\nReadChar\nEnd\n");
  Child child = Child::atTerminal(program.path(), {});
  child.readOut(1, kArrives);
  ASSERT_EQ(child.out(), "w");
  child.type(kInterruptKey);
  child.readToEnd(kArrives);
  std::string shown = "wquorin";  // the output, then the interrupt line
  shown += msg::kInterrupted;
  EXPECT_EQ(child.out(), shown);
  EXPECT_EQ(child.waitStatus(kArrives), kInterruptStatus);
}

}  // namespace
}  // namespace quorin::testing
