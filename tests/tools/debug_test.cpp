// quorin-debug: the report on where a run failed, each command through a
// command file, the trace, the hints, the command line, and the session at
// a pseudo-terminal. Programs are assembled in the test; the fixtures under
// debug/ are the README's examples.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "assembler.hpp"
#include "base/messages.hpp"
#include "child_process.hpp"
#include "debug_messages.hpp"
#include "debug_support.hpp"
#include "program_text.hpp"

namespace quorin::testing {
namespace {

// ---------------------------------------------------------------- report --

// The missing-Push sort of the README: the whole report, word for word.
TEST(DebugReport, TheMissingPushSortSaysWhereAndWhy) {
  Workspace ws;
  const std::string program = ws.program("sort.qr", fixture("sort-missing-push.qasm"));
  const std::string input = ws.write("input", "3\n1\n2\n0\n");
  const Ran q = quorin(program, input);
  const Ran d = debug({"--batch", program}, input);
  const std::string framed = "\nFail: user error\nReason: Can't do Store\n\n";
  ASSERT_EQ(q.err, framed);
  EXPECT_EQ(d.out, q.out);
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(d.err, framed +
                       "quorin-debug: the run failed at position 86: Store\n"
                       "  program file: byte offset 421, line 77, column 8\n"
                       "  what it means: Store needs 2 values on the stack and found 1\n"
                       "  calls in progress, innermost first:\n"
                       "    #0 position 86 in L71, called at position 59\n"
                       "    #1 position 59 in L25, called at position 20\n"
                       "    #2 position 20 in the outermost code\n"
                       "  value stack: 1 entry, bottom to top:\n"
                       "    0: 1  <- top\n" +
                       std::string(debugger::msg::kHintMap));
}

// With --report the report goes to its file and standard error is quorin's.
TEST(DebugReport, ReportFileLeavesStandardErrorAsQuorinWritesIt) {
  Workspace ws;
  const std::string program = ws.program("p.qr", "Push 7\nOutputNum\nSwap\nEnd\n");
  ws.own("report");
  const Ran d = debug({"--batch", "--report", ws.path("report"), program});
  EXPECT_EQ(d.out, "7");
  EXPECT_EQ(d.err, "\nFail: user error\nReason: Can't do Swap\n\n");
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(readFile(ws.path("report")),
            "quorin-debug: the run failed at position 2: Swap\n"
            "  program file: byte offset 11, line 3, column 3\n"
            "  what it means: Swap needs 2 values on the stack and found 0\n"
            "  calls in progress: none\n"
            "  value stack: 0 entries\n" +
                std::string(debugger::msg::kHintMap));
}

// One program that fails and what the report must say of it. Positions count instructions from 0,
// labels included, and a label is shown as L and the position of its Label: `x` in "Push 0,
// Retrieve, If Zero x, Label x" is L3. A bad Retrieve or division is reported at the instruction
// that needs the value, not where the value was made.
struct Meaning {
  const char* name;
  const char* assembly;
  const char* failedAt;  // the report's first line after "failed at "
  const char* means;     // what the report says it means
};

// Each fixed message in plain words; the two "index too large" apart.
const Meaning kMeanings[] = {
    {"too-few-values", "Push 1\nStore\nEnd\n", "position 1: Store",
     "Store needs 2 values on the stack and found 1"},
    {"return-without-call", "Return\n", "position 0: Return", "Return with no call in progress"},
    {"past-the-last-instruction", "Push 1\nDiscard\n", "position 2 (past the last instruction)",
     "the run went past the last instruction (a path without End); the last is at position 1: Discard"},
    {"retrieve-above-the-highest-address", "Push 0\nPush 5\nStore\nPush 3\nRetrieve\nOutputNum\nEnd\n",
     "position 5: OutputNum",
     "OutputNum needed a value that Retrieve read above the highest stored address, not the end of the "
     "program; cells 0 to below 1 are readable"},
    {"retrieve-with-nothing-stored", "Push 0\nRetrieve\nIf Zero x\nLabel x\nEnd\n", "position 2: If Zero L3",
     "If Zero needed a value that Retrieve read above the highest stored address, not the end of the program; "
     "no cell is stored"},
    {"negative-index", "Push -1\nRetrieve\nOutputNum\nEnd\n", "position 2: OutputNum",
     "OutputNum needed a value that Retrieve read at a negative address"},
    {"divide-by-zero", "Push 1\nPush 0\nInfix Divide\nDup\nDiscard\nOutputNum\nEnd\n", "position 5: OutputNum",
     "OutputNum needed the result of an Infix Divide or Infix Modulo by 0, which fails only when it is needed"},
    {"undefined-label", "Label \" \"\nJump \"\\t\"\n", "position 1: Jump \"\\t\"",
     "no Label defines the label \"\\t\" that this instruction names (labels defined: L0)"},
    {"unrecognised", "Push 1\nraw T L L\n", "position 1 (past the last instruction)",
     "the run reached tokens that begin no instruction, at byte offset 5, line 2, column 1"},
    {"no-character-code", "Push -1\nOutputChar\nEnd\n", "position 1: OutputChar",
     "OutputChar of a value that is no character code (below 0 or above 1114111)"},
    {"end-of-input", "Push 0\nReadChar\nEnd\n", "position 1: ReadChar", "ReadChar found no more input"},
    {"negative-store", "Push -1\nPush 1\nStore\nEnd\n", "position 2: Store", "Store at a negative address"},
    {"push-without-sign", "raw S S L\nOutputNum\nEnd\n", "position 1: OutputNum",
     "OutputNum needed the number of a Push written without a sign"},
};

TEST(DebugReport, EachFixedMessageIsSaidInPlainWords) {
  for (const Meaning& m : kMeanings) {
    SCOPED_TRACE(m.name);
    // A new workspace for each case, so that no file of one case is there for the next.
    Workspace ws;
    const std::string program = ws.program("p.qr", m.assembly);
    const Ran q = quorin(program);
    const Ran d = debug({"--batch", program});
    // Fatal, as are the other ASSERT checks in the loop: the first case that fails one of them
    // ends the whole test, and the cases after it are not run.
    ASSERT_EQ(q.status, 1);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.out, q.out);
    // Must be fatal: the next statement cuts d.err at q.err.size(), and substr throws when the
    // text is shorter than that.
    ASSERT_EQ(d.err.substr(0, q.err.size()), q.err) << "the framed message comes first, as quorin writes it";
    const std::string report = d.err.substr(q.err.size());
    EXPECT_EQ(report.substr(0, report.find('\n')), std::string("quorin-debug: the run failed at ") + m.failedAt);
    // The newline at both ends makes this a match of the whole line, so a meaning with more words
    // before or after it does not pass.
    EXPECT_NE(report.find(std::string("\n  what it means: ") + m.means + "\n"), std::string::npos) << report;
  }
}

// ------------------------------------------------------------- commands --

// A program with a call: 0 Push 5, 1 Call, 2 OutputNum, 3 End, 4 Label,
// 5 Push 1, 6 Infix Plus, 7 Return.
constexpr const char* kCalling =
    "Push 5\nCall inc\nOutputNum\nEnd\nLabel inc\nPush 1\nInfix Plus\nReturn\n";

TEST(DebugCommands, BreakStopsAtAPositionALabelAndAQuotedLabel) {
  Workspace ws;
  const std::string program = ws.program("p.qr", kCalling);
  const Ran d = session(ws, program, "break 2\nbreak L4\nbreak \"\\t\"\nrun\nwhere\ncontinue\ncontinue\n");
  EXPECT_EQ(d.out, "6");
  EXPECT_EQ(d.err,
            "(qdb) break 2\nBreakpoint 1 at position 2: OutputNum\n"
            "(qdb) break L4\nBreakpoint 2 at position 5: Push 1\n"
            "(qdb) break \"\\t\"\nno Label defines \"\\t\"\n"
            "(qdb) run\nBreakpoint 2, position 5: Push 1\n  stack: [5]\n"
            "(qdb) where\nposition 5: Push 1\ncalls in progress, innermost first:\n"
            "  #0 position 5 in L4, called at position 1\n  #1 position 1 in the outermost code\n"
            "(qdb) continue\nBreakpoint 1, position 2: OutputNum\n  stack: [6]\n"
            "(qdb) continue\nThe program performed End at position 3 (status 0).\n"
            "(qdb) \n");
  EXPECT_EQ(d.status, 0);
}

TEST(DebugCommands, StepNextAndFinish) {
  Workspace ws;
  const std::string program = ws.program("p.qr", kCalling);
  // step enters the call; next steps over it; finish leaves it.
  const Ran stepping = session(ws, program, "start\nstep 2\nstep\nfinish\nquit\n");
  EXPECT_EQ(stepping.err,
            "(qdb) start\nposition 0: Push 5\n  stack: []\n(qdb) step 2\nposition 5: Push 1\n  stack: [5]\n"
            "(qdb) step\nposition 6: Infix Plus\n  stack: [5 1]\n(qdb) finish\nposition 2: OutputNum\n  stack: [6]\n"
            "(qdb) quit\n");
  const Ran next = session(ws, program, "start\nnext\nnext\nnext 2\n");
  EXPECT_EQ(next.err,
            "(qdb) start\nposition 0: Push 5\n  stack: []\n(qdb) next\nposition 1: Call L4\n  stack: [5]\n"
            "(qdb) next\nposition 2: OutputNum\n  stack: [6]\n(qdb) next 2\nThe program performed End at position 3 (status 0).\n(qdb) \n");
  EXPECT_EQ(next.out, "6");
  const Ran outermost = session(ws, program, "start\nfinish\nstep 0\ncontinue\n");
  EXPECT_EQ(outermost.err,
            "(qdb) start\nposition 0: Push 5\n  stack: []\n(qdb) finish\nfinish: no call is in progress.\n"
            "(qdb) step 0\nnot a count: 0\n(qdb) continue\nThe program performed End at position 3 (status 0).\n"
            "(qdb) \n");
}

TEST(DebugCommands, DeleteRemovesOneOrEveryBreakpoint) {
  Workspace ws;
  const std::string program = ws.program("p.qr", kCalling);
  const Ran one = session(ws, program, "break 2\nbreak 5\ndelete 2\ninfo\nrun\ndelete 9\ndelete\ninfo\ncontinue\n");
  EXPECT_EQ(one.err,
            "(qdb) break 2\nBreakpoint 1 at position 2: OutputNum\n(qdb) break 5\nBreakpoint 2 at position 5: Push 1\n"
            "(qdb) delete 2\nDeleted 2\n(qdb) info\nBreakpoint 1 at position 2: OutputNum\n"
            "(qdb) run\nBreakpoint 1, position 2: OutputNum\n  stack: [6]\n(qdb) delete 9\nno breakpoint or watch numbered 9\n"
            "(qdb) delete\nDeleted every breakpoint and watch.\n(qdb) info\nNo breakpoints or watches.\n"
            "(qdb) continue\nThe program performed End at position 3 (status 0).\n(qdb) \n");
}

TEST(DebugCommands, WatchStopsAfterTheInstructionThatChangesTheCell) {
  Workspace ws;
  const std::string program =
      ws.program("p.qr", "Push 3\nPush 0\nStore\nPush 3\nPush 7\nStore\nPush 3\nPush 7\nStore\nPush 3\nPush 8\nStore\nEnd\n");
  const Ran d = session(ws, program, "watch 3\nrun\ncontinue\ncontinue\ncontinue\n");
  // Storing the same value again changes nothing.
  EXPECT_EQ(d.err,
            "(qdb) watch 3\nWatch 1: heap cell 3\n(qdb) run\n"
            "Watch 1: heap cell 3 changed from not stored to 0, by position 2: Store\nposition 3: Push 3\n  stack: []\n"
            "(qdb) continue\n"
            "Watch 1: heap cell 3 changed from 0 to 7, by position 5: Store\nposition 6: Push 3\n  stack: []\n"
            "(qdb) continue\nWatch 1: heap cell 3 changed from 7 to 8, by position 11: Store\nposition 12: End\n"
            "  stack: []\n"
            "(qdb) continue\nThe program performed End at position 12 (status 0).\n(qdb) \n");
}

TEST(DebugCommands, StackHeapAndListShowTheMachine) {
  Workspace ws;
  const std::string program =
      ws.program("p.qr", "Push 0\nPush 5\nStore\nPush 2\nPush -4\nPush 9\nPush 1\nStore\nPush 11\nEnd\n");
  const Ran d = session(ws, program, "break 9\nrun\nstack\nstack 1\nheap\nheap 1 3\nheap 3 1\nheap 0 4611686018427387904\n"
                                     "list\nlist 0\nquit\n");
  EXPECT_EQ(d.err,
            "(qdb) break 9\nBreakpoint 1 at position 9: End\n(qdb) run\nBreakpoint 1, position 9: End\n"
            "  stack: [2 -4 11]\n"
            "(qdb) stack\nvalue stack: 3 entries, bottom to top:\n  0: 2\n  1: -4\n  2: 11  <- top\n"
            "(qdb) stack 1\nvalue stack: 3 entries, bottom to top:\n  ... and more below: 2\n  2: 11  <- top\n"
            "(qdb) heap\nheap: cells 0 to below 10 readable\n  0: 5\n  1: 0\n  2: 0\n  3: 0\n  4: 0\n"
            "  5: 0\n  6: 0\n  7: 0\n  8: 0\n  9: 1\n"
            "(qdb) heap 1 3\nheap: cells 0 to below 10 readable\n  1: 0\n  2: 0\n  3: 0\n"
            "(qdb) heap 3 1\nheap [FROM [TO]]   (addresses from 0 to 4611686018427387903, FROM <= TO)\n"
            "(qdb) heap 0 4611686018427387904\nheap [FROM [TO]]   (addresses from 0 to 4611686018427387903, FROM <= TO)\n"
            "(qdb) list\n   4: Push (-4)\n   5: Push 9\n   6: Push 1\n   7: Store\n   8: Push 11\n=> 9: End\n"
            "(qdb) list 0\n   0: Push 0\n   1: Push 5\n   2: Store\n   3: Push 2\n   4: Push (-4)\n   5: Push 9\n"
            "(qdb) quit\n");
}

// A value left pending is shown as pending, and looking at it computes
// nothing: the run that follows is quorin's, to the byte.
TEST(DebugCommands, PendingAndFailedValuesAreShownWithoutComputingThem) {
  Workspace ws;
  // A failed quotient, then 2 squared 15 times (the squares from the 14th
  // on are too much work to do at once and are left pending), then 3 + 4;
  // the square is dropped, the quotient needed last.
  std::string assembly = "Push 1\nPush 0\nInfix Divide\nPush 2\n";
  for (int k = 0; k < 15; ++k) assembly += "Dup\nInfix Times\n";
  assembly += "Push 3\nPush 4\nInfix Plus\nSwap\nDiscard\nOutputNum\nOutputNum\nEnd\n";
  const std::string program = ws.program("p.qr", assembly);
  const Ran q = quorin(program);
  ASSERT_EQ(q.out, "7");
  const Ran d = session(ws, program, "break 37\nrun\nstack\nstack\ncontinue\n");
  EXPECT_EQ(d.out, q.out);
  const std::string shown =
      "(qdb) stack\nvalue stack: 3 entries, bottom to top:\n"
      "  0: failed (raises \"divide by zero\" when needed)\n"
      "  1: pending (pending (a number of 8193 bits * a number of 8193 bits) * "
      "pending (a number of 8193 bits * a number of 8193 bits))\n"
      "  2: 7  <- top\n";
  EXPECT_NE(d.err.find(shown + shown), std::string::npos) << d.err;
  EXPECT_NE(d.err.find(q.err + "quorin-debug: the run failed at position 40: OutputNum\n"), std::string::npos)
      << d.err;
  EXPECT_EQ(d.status, 1);
}

// A ReadNum number too long to convert at once is shown pending too, and
// the run converts it when OutputNum needs it.
TEST(DebugCommands, APendingReadNumLineIsShownWithoutConvertingIt) {
  Workspace ws;
  const std::string digits(6000, '7');
  const std::string input = ws.write("input", digits + "\n");
  const std::string program = ws.program("p.qr", "Push 0\nReadNum\nPush 0\nRetrieve\nOutputNum\nEnd\n");
  const Ran q = quorin(program, input);
  ASSERT_EQ(q.out, digits);
  const Ran d = session(ws, program, "break 4\nrun\nstack\ncontinue\n", input);
  EXPECT_EQ(d.out, digits);
  EXPECT_NE(d.err.find("(qdb) stack\nvalue stack: 1 entry, bottom to top:\n  0: pending (the number of a ReadNum line)  <- top\n"),
            std::string::npos)
      << d.err;
  EXPECT_EQ(d.status, 0);
}

TEST(DebugCommands, RunAgainStartsOverAndQuitKeepsTheLastStatus) {
  Workspace ws;
  const std::string program = ws.program("p.qr", "Push 65\nOutputChar\nPush 1\nPush 0\nInfix Modulo\nOutputNum\nEnd\n");
  const Ran d = session(ws, program, "break 2\nrun\nrun\ncontinue\nquit\n");
  EXPECT_EQ(d.out, "AA");
  EXPECT_EQ(d.err,
            "(qdb) break 2\nBreakpoint 1 at position 2: Push 1\n(qdb) run\nBreakpoint 1, position 2: Push 1\n"
            "  stack: []\n(qdb) run\nBreakpoint 1, position 2: Push 1\n  stack: []\n(qdb) continue\n\nFail: divide by zero\n\n"
            "quorin-debug: the run failed at position 5: OutputNum\n"
            "  program file: byte offset 28, line 5, column 5\n"
            "  what it means: OutputNum needed the result of an Infix Divide or Infix Modulo by 0, which fails only "
            "when it is needed\n"
            "  made by: position 4: Infix Modulo, of 1 and 0 (step 5)\n"
            "  calls in progress: none\n  value stack: 1 entry, bottom to top:\n"
            "    0: failed (raises \"divide by zero\" when needed)  <- top\n" +
                std::string(debugger::msg::kHintMap) + "The program failed at position 5 (status 1).\n(qdb) quit\n");
  EXPECT_EQ(d.status, 1);
}

TEST(DebugCommands, WhatCannotBeDoneIsSaidAndTheSessionGoesOn) {
  Workspace ws;
  const std::string program = ws.program("p.qr", kCalling);
  // The program has 8 instructions, 0 to 7. A break may also name 8, the place just past the last
  // one, but not 99. The replies are searched for rather than compared as a whole, because help
  // prints a long text of which one entry is checked. None of the refusals changes the status of
  // the session.
  const Ran d = session(ws, program, "stack\nstep\nfrobnicate\nbreak 99\nbreak nowhere\nwatch -1\nhelp\nquit\n");
  EXPECT_NE(d.err.find("(qdb) stack\nNo run has begun yet (run or start begins one).\n"), std::string::npos);
  EXPECT_NE(d.err.find("(qdb) step\nThe program is not being run (run or start begins it).\n"), std::string::npos);
  EXPECT_NE(d.err.find("(qdb) frobnicate\nunknown command: frobnicate (try help)\n"), std::string::npos);
  EXPECT_NE(d.err.find("(qdb) break 99\nno position 99 (the program's positions are 0 to its count, 8)\n"),
            std::string::npos);
  EXPECT_NE(d.err.find("(qdb) break nowhere\nno label is named nowhere\n"), std::string::npos);
  EXPECT_NE(d.err.find("(qdb) watch -1\nwatch ADDRESS"), std::string::npos);
  EXPECT_NE(d.err.find("  break WHERE, b "), std::string::npos) << "help lists the commands";
  EXPECT_EQ(d.status, 0);
}

// Commands come from the command file, the program's input from standard
// input: a line of either never reaches the other.
TEST(DebugCommands, CommandsAndTheProgramsInputNeverMix) {
  Workspace ws;
  const std::string program =
      ws.program("p.qr", "Push 0\nReadChar\nPush 0\nRetrieve\nOutputChar\nPush 0\nReadChar\nPush 0\nRetrieve\nOutputChar\nEnd\n");
  const std::string input = ws.write("input", "qs");
  const Ran d = session(ws, program, "break 5\nrun\nstack\ncontinue\n", input);
  EXPECT_EQ(d.out, "qs");
  EXPECT_EQ(d.err,
            "(qdb) break 5\nBreakpoint 1 at position 5: Push 0\n(qdb) run\nBreakpoint 1, position 5: Push 0\n"
            "  stack: []\n(qdb) stack\nvalue stack: 0 entries\n(qdb) continue\n"
            "The program performed End at position 10 (status 0).\n(qdb) \n");
  // -i gives the program a file for its standard input, which every run
  // reads from its beginning.
  const Ran fromFile = debug({"-i", input, "--batch", program});
  EXPECT_EQ(fromFile.out, "qs");
  EXPECT_EQ(fromFile.status, 0);
  const Ran twice = debug({"-i", input, "-x", ws.write("commands", "break 5\nrun\nrun\ncontinue\nrun\n"), program});
  EXPECT_EQ(twice.out, "qqsq");  // the third run stops at the breakpoint when the commands end
}

// Breakpoints and steps change no output, failure or moment.
TEST(DebugCommands, SteppingChangesNothingTheProgramDoes) {
  Workspace ws;
  const std::string program = ws.program("sort.qr", fixture("sort-missing-push.qasm"));
  const std::string input = ws.write("input", "3\n1\n2\n0\n");
  const Ran q = quorin(program, input);
  std::string commands = "break L25\nbreak L71\nstart\n";
  for (int k = 0; k < 30; ++k) commands += "step 3\nnext\n";
  // delete comes first because a breakpoint still set could stop the single continue before the
  // failure, and then neither the full output nor the report would be there to compare.
  commands += "delete\ncontinue\n";
  const Ran d = session(ws, program, commands, input);
  EXPECT_EQ(d.out, q.out);
  EXPECT_NE(d.err.find(q.err + "quorin-debug: the run failed at position 86: Store\n"), std::string::npos);
  EXPECT_EQ(d.status, 1);
}

// ----------------------------------------------------------------- trace --

TEST(DebugTrace, EachInstructionWithTheTopOfTheStack) {
  Workspace ws;
  const std::string program = ws.program("p.qr", kCalling);
  // Without a file the trace goes to standard error, apart from the program's 6. A line shows the
  // stack as it is before the instruction is performed, with the top at the right: Infix Plus has
  // [5 1] and the Return after it [6]. The Label at 4 has no line, because the Call goes on at 5.
  const Ran d = debug({"--trace", program});
  EXPECT_EQ(d.out, "6");
  EXPECT_EQ(d.err,
            "0: Push 5  []\n1: Call L4  [5]\n5: Push 1  [5]\n6: Infix Plus  [5 1]\n7: Return  [6]\n"
            "2: OutputNum  [6]\n3: End  []\n");
  EXPECT_EQ(d.status, 0);
}

TEST(DebugTrace, TheLimitStopsAnEndlessRunAndAFileTakesTheTrace) {
  Workspace ws;
  const std::string program = ws.program("p.qr", "Push 1\nPush 2\nPush 3\nPush 4\nLabel l\nDup\nDiscard\nJump l\n");
  ws.own("trace");
  // The first pass takes exactly 8 instructions, 0 to 7, and this time includes the Label, since
  // the run comes to it from position 3. The Jump then leads to 5, where the limit stops it. At
  // most three values are shown, with ".." for those below. Status 3 sets the limit apart from a
  // failed run (1) and a bad command line (2).
  const Ran d = debug({"--trace=" + ws.path("trace"), "--limit", "8", program});
  EXPECT_EQ(d.err, "");
  EXPECT_EQ(readFile(ws.path("trace")),
            "0: Push 1  []\n1: Push 2  [1]\n2: Push 3  [1 2]\n3: Push 4  [1 2 3]\n4: Label L4  [.. 2 3 4]\n"
            "5: Dup  [.. 2 3 4]\n6: Discard  [.. 3 4 4]\n7: Jump L4  [.. 2 3 4]\n"
            "quorin-debug: the trace stops at its limit of 8 instructions, before position 5\n");
  EXPECT_EQ(d.status, 3);
}

// ----------------------------------------------------------------- hints --

struct HintCase {
  const char* name;
  const char* text;
  // The line of the first instruction, counted from 1 with comments and empty lines included: 4 in
  // the second case, where two comments and an empty line come first. Without a value the text
  // must not be taken for assembly.
  std::optional<std::size_t> line;
};

// The cases without a line are the ones that a simple search for instruction names would get
// wrong: a program whose listing carries the names as comments between its tokens, and prose with
// lines that begin with Push.
const HintCase kHints[] = {
    {"assembly", "Push 1\nOutputNum\nEnd\n", 1},
    {"assembly-after-comments", "# a comment\n\n   # another\n\tPush 'A'\n\tOutputChar\nEnd\n", 4},
    {"assembly-with-labels-and-raw", "Label loop\nraw S S L\nJump loop\n", 1},
    {"program", "   \t\n\t\n  \n\n\n", std::nullopt},
    // What quorin-asm -l writes for Push 1, OutputNum, Label x, End.
    {"listing-program", "Push_1   \t\nOutputNum\t\n \tLabel_x\n   \nEnd\n\n\n", std::nullopt},
    {"prose", "This is a letter.\nIt mentions End only once.\nPush it.\n", std::nullopt},
    {"mostly-prose", "Dear reader,\nPush harder\nthe end\nof the text\n", std::nullopt},
    {"empty", "", std::nullopt},
};

TEST(DebugHints, AssemblyTextIsToldApartFromAProgram) {
  for (const HintCase& h : kHints) {
    SCOPED_TRACE(h.name);
    // Compares the optionals, so it checks both that assembly is recognised and that the right
    // line is named; a missing value equals only a missing value.
    EXPECT_EQ(debugger::looksLikeAssembly(h.text), h.line);
  }
}

TEST(DebugHints, RunningAssemblyTextEndsTheReportWithTheHint) {
  Workspace ws;
  const std::string text = ws.write("countdown.qasm", fixture("countdown-typo.qasm"));
  const Ran q = quorin(text);
  const Ran d = debug({"--batch", text});
  // Compared with quorin's status instead of a fixed one: text run as a program does whatever its
  // spaces, tabs and line feeds happen to mean, and the debugger has to end the same way.
  EXPECT_EQ(d.status, q.status);
  EXPECT_EQ(d.err.substr(0, q.err.size()), q.err);
  const std::string hint =
      "hint: the program file looks like quorin-asm text, not a program (line 3 begins with an instruction's "
      "name): assemble it first, quorin-asm -o PROGRAM.qr FILE\n";
  EXPECT_EQ(d.err.substr(d.err.size() - hint.size()), hint);
  // A session says it first.
  const Ran s = session(ws, text, "quit\n");
  // No run was begun, so there is no report to carry the hint. The session prints it before its
  // first prompt, with the debugger's name in front.
  EXPECT_EQ(s.err, "quorin-debug: " + hint + "(qdb) quit\n");
}

// ---------------------------------------------------------- command line --

struct BadLine {
  std::vector<std::string> args;
  const char* says;
};

TEST(DebugCommandLine, ABadCommandLineIsStatusTwo) {
  const BadLine kBad[] = {
      {{}, "quorin-debug: give exactly one PROGRAM\n"},
      {{"a.qr", "b.qr"}, "quorin-debug: give exactly one PROGRAM\n"},
      {{"--frob", "a.qr"}, "quorin-debug: --frob: unknown option\n"},
      {{"--batch", "--trace", "a.qr"}, "quorin-debug: --batch, --trace and -x exclude each other\n"},
      {{"--trace", "--limit", "0", "a.qr"}, "quorin-debug: --limit needs a positive number\n"},
      {{"--limit", "3", "a.qr"}, "quorin-debug: --limit needs --trace (it bounds the traced run)\n"},
      {{"--batch", "--limit", "3", "a.qr"}, "quorin-debug: --limit needs --trace (it bounds the traced run)\n"},
      {{"-x", "/no/such/commands", "a.qr"}, "quorin-debug: cannot open /no/such/commands: No such file or directory\n"},
      {{"-i"}, "quorin-debug: -i: needs a value\n"},
  };
  for (const BadLine& b : kBad) {
    SCOPED_TRACE(b.says);
    const Ran d = debug(b.args);
    EXPECT_EQ(d.status, 2);
    EXPECT_EQ(d.err.substr(0, d.err.find('\n') + 1), b.says);
    EXPECT_EQ(d.out, "");
  }
  const Ran help = debug({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: quorin-debug ", 0), 0u);
}

// Every companion answers --version alike, with quorin's banner.
TEST(DebugCommandLine, VersionIsTheSameInEveryCompanion) {
  for (const char* tool : {QUORIN_ASM_BINARY, QUORIN_DIS_BINARY, QUORIN_DEBUG_BINARY}) {
    SCOPED_TRACE(tool);
    const Ran r = run(tool, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(msg::kBanner) + "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(DebugCommandLine, AProgramThatDoesNotOpenFailsAsUnderQuorin) {
  const Ran q = quorin("/no/such/program.qr");
  const Ran d = debug({"--batch", "/no/such/program.qr"});
  // The texts must be equal, not just begin alike: as no program was loaded, no report may follow.
  // Status 1 marks this as a failed run, where a bad command line gives 2.
  EXPECT_EQ(d.err, q.err);
  EXPECT_EQ(d.status, 1);
}

// A closed standard stream stays closed for the program, as under quorin,
// whatever files the debugger opens.
TEST(DebugCommandLine, ClosedStandardStreamsFailAsUnderQuorin) {
  Workspace ws;
  const std::string reads = ws.program("r.qr", "Push 0\nReadChar\nEnd\n");
  const std::string writes = ws.program("w.qr", "Push 65\nOutputChar\nEnd\n");
  const std::string commands = ws.write("commands", "run\n");
  // Does what run does, with standard input or standard output closed in the child as asked.
  auto ran = [&](const std::vector<std::string>& argv, bool closeIn, bool closeOut) {
    testsupport::ChildSetup setup;
    setup.argv = argv;
    setup.stdinClosed = closeIn;
    if (closeOut) setup.out = testsupport::OutputTo::Closed;
    testsupport::ChildProcess child(setup);
    child.readToEnd(kLimitMs);
    const int status = child.waitStatus(kLimitMs);
    return Ran{child.out(), child.err(), status};
  };
  // With descriptor 0 closed, the next file a process opens gets that number, because open returns
  // the lowest one free. The program would then read from the debugger's own file instead of
  // failing. quorin's failure is the measure for the runs that follow.
  const Ran qIn = ran({QUORIN_BINARY, reads}, true, false);
  ASSERT_EQ(qIn.status, 1);
  // The three command lines make the debugger open different files: the program alone, a report as
  // well, or a trace. Each could end up on the closed descriptor.
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{QUORIN_DEBUG_BINARY, "--batch", reads},
        std::vector<std::string>{QUORIN_DEBUG_BINARY, "--report", ws.path("report"), "--batch", reads},
        std::vector<std::string>{QUORIN_DEBUG_BINARY, "--trace=" + ws.path("trace"), reads}}) {
    SCOPED_TRACE(argv[1]);
    const Ran d = ran(argv, true, false);
    EXPECT_EQ(d.status, 1);
    // Only the beginning is compared, because in the first case the report follows quorin's
    // message on standard error.
    EXPECT_EQ(d.err.substr(0, qIn.err.size()), qIn.err);
  }
  const Ran session = ran({QUORIN_DEBUG_BINARY, "-x", commands, reads}, true, false);
  // Searched for and not compared from the start, since the prompt and the echoed run command come
  // before the message.
  EXPECT_NE(session.err.find(qIn.err), std::string::npos) << session.err;
  const Ran qOut = ran({QUORIN_BINARY, writes}, false, true);
  ASSERT_EQ(qOut.status, 1);
  // The report goes to a file here, so standard error can be compared in full.
  const Ran dOut = ran({QUORIN_DEBUG_BINARY, "--report", ws.path("report"), "--batch", writes}, false, true);
  EXPECT_EQ(dOut.err, qOut.err);
  EXPECT_EQ(dOut.status, 1);
  ws.own("report");
  ws.own("trace");
}

// The session runs on a native stack of its own, as quorin's run does: GMP's
// scratch space fits under a small stack limit.
TEST(DebugCommandLine, ASmallStackLimitChangesNothing) {
  Workspace ws;
  std::string assembly = "Push 2\n";
  // Squares 2 seventeen times, which gives 2 to the power 2^17 = 131072. That number has 39457
  // decimal digits, the size checked below before the debugger is tried.
  for (int k = 0; k < 17; ++k) assembly += "Dup\nInfix Times\n";
  assembly += "OutputNum\nEnd\n";  // 2^131072 in decimal
  const std::string program = ws.program("p.qr", assembly);
  const Ran q = quorin(program);
  ASSERT_EQ(q.out.size(), 39457u);
  testsupport::ChildSetup setup;
  setup.argv = {QUORIN_DEBUG_BINARY, "--batch", program};
  // 64 KiB, set for the debugger's process alone; the run of quorin above had the test's own
  // limit.
  setup.stackLimit = 64 * 1024;
  testsupport::ChildProcess child(setup);
  child.readToEnd(kLimitMs);
  EXPECT_EQ(child.waitStatus(kLimitMs), 0);
  EXPECT_EQ(child.out(), q.out);
  EXPECT_EQ(child.err(), "");
}

TEST(DebugCommandLine, WithoutATerminalASessionNeedsACommandFile) {
  // The child shares the test's controlling terminal, if it has one: the
  // test means something only where it runs without one (as under CI).
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty >= 0) {
    ::close(tty);
    // Leaves the test at once, so the check below runs only where /dev/tty could not be opened.
    GTEST_SKIP() << "the test runs with a controlling terminal";
  }
  const Ran d = debug({"/dev/null"});
  EXPECT_EQ(d.status, 2);
  EXPECT_EQ(d.err.substr(0, d.err.find('\n') + 1),
            "quorin-debug: no terminal to read commands from: give -x FILE, --batch or --trace\n");
}

// ------------------------------------------------------------ source map --

// Assembles the fixture `name` in the workspace with its source map, as
// quorin-asm -m -o PROGRAM NAME run there writes them.

TEST(DebugMap, TheReportNamesTheAssemblyLineAndTheLabelsAsWritten) {
  Workspace ws;
  const std::string program = assembleWithMap(ws, "countdown-typo.qasm", "countdown.qr");
  const Ran d = debug({"--batch", program});
  EXPECT_EQ(d.out, "3 2 1 ");
  EXPECT_EQ(d.err,
            "\nFail: user error\nReason: Undefined label ( \t)\n\n"
            "quorin-debug: the run failed at position 9: If Zero dnoe\n"
            "  assembly: countdown-typo.qasm:12:5\n"
            "  program file: byte offset 45, line 10, column 2\n"
            "  what it means: no Label defines the label dnoe (\" \\t\") that this instruction names "
            "(labels defined: loop, done); did you mean done?\n"
            "  calls in progress: none\n"
            "  value stack: 1 entry, bottom to top:\n    0: 0  <- top\n");
  EXPECT_EQ(d.status, 1);
  // The assembly file beside the program is read: list shows a line that
  // says more than the shown form.
  const Ran listed = session(ws, program, "list 4\nquit\n");
  EXPECT_NE(listed.err.find("\n   4: Push 32    countdown-typo.qasm:7:5  | Push ' '\n"
                            "   5: OutputChar    countdown-typo.qasm:8:5\n"),
            std::string::npos)
      << listed.err;
}

// The stack checker's warning at the failing line joins the report, only
// while the map's assembly file is there and still assembles to the program.
TEST(DebugMap, TheReportAddsTheStackCheckWhileTheAssemblyIsTheProgram) {
  enum class Then { Kept, Removed, Edited };
  const struct {
    const char* name;
    Then then;
    bool hint;
  } cases[] = {{"kept", Then::Kept, true}, {"removed", Then::Removed, false}, {"edited", Then::Edited, false}};
  const std::string hint =
      "  what it means: Store needs 2 values on the stack and found 1\n"
      "  the stack check saw it coming: in `swap`, called from line 65, the stack holds 1 value here on every "
      "way in; `Store` needs 2\n"
      "  calls in progress, innermost first:\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    const std::string program = assembleWithMap(ws, "sort-missing-push.qasm", "sort.qr");
    const std::string source = ws.path("sort-missing-push.qasm");
    if (c.then == Then::Removed) ::unlink(source.c_str());
    if (c.then == Then::Edited) {
      // Another number on line 66: the same lines, the checker's same
      // warning at line 94, but another program.
      std::string text = fixture("sort-missing-push.qasm");
      const std::size_t at = text.find("    Push 2\n    Push 1\n    Store\nLabel pass_next");
      ASSERT_NE(at, std::string::npos);
      text.replace(at, 10, "    Push 3");
      ws.write("sort-missing-push.qasm", text);
    }
    const Ran d = debug({"--batch", program}, ws.write("input", "3\n1\n2\n0\n"));
    EXPECT_EQ(d.status, 1);
    EXPECT_NE(d.err.find("quorin-debug: the run failed at position 86: Store\n"), std::string::npos) << d.err;
    EXPECT_EQ(d.err.find(hint) != std::string::npos, c.hint) << d.err;
    EXPECT_EQ(d.err.find(debugger::msg::kReportStackCheck) != std::string::npos, c.hint) << d.err;
  }
}

TEST(DebugMap, BreakAtANameOrAnAssemblyLineAndCallsByName) {
  Workspace ws;
  const std::string program = assembleWithMap(ws, "sort-missing-push.qasm", "sort.qr");
  const std::string input = ws.write("input", "3\n1\n2\n0\n");
  const Ran d = session(ws, program, "break swap\nbreak sort-missing-push.qasm:94\nbreak nowhere.qasm:1\nrun\ncalls\n"
                                     "continue\nlist\nquit\n", input);
  EXPECT_EQ(d.err,
            "(qdb) break swap\nBreakpoint 1 at position 72: Dup  at sort-missing-push.qasm:80:5\n"
            "(qdb) break sort-missing-push.qasm:94\nBreakpoint 2 at position 86: Store  at sort-missing-push.qasm:94:5\n"
            "(qdb) break nowhere.qasm:1\nno instruction comes from nowhere.qasm:1\n"
            "(qdb) run\nBreakpoint 1, position 72: Dup  at sort-missing-push.qasm:80:5\n  stack: [10]\n"
            "(qdb) calls\ncalls in progress, innermost first:\n"
            "  #0 position 72 in swap, called at position 59 (sort-missing-push.qasm:65:5)\n"
            "  #1 position 59 in pass, called at position 20 (sort-missing-push.qasm:24:5)\n"
            "  #2 position 20 in the outermost code\n"
            "(qdb) continue\nBreakpoint 2, position 86: Store  at sort-missing-push.qasm:94:5\n  stack: [1]\n"
            "(qdb) list\n   81: Retrieve    sort-missing-push.qasm:89:5\n"
            "   82: Store    sort-missing-push.qasm:90:5\n   83: Push 1    sort-missing-push.qasm:91:5\n"
            "   84: Infix Plus    sort-missing-push.qasm:92:5\n   85: Retrieve    sort-missing-push.qasm:93:5\n"
            "=> 86: Store    sort-missing-push.qasm:94:5\n   87: Return    sort-missing-push.qasm:95:5\n"
            "   88: Label print    sort-missing-push.qasm:97:1\n   89: Push 1    sort-missing-push.qasm:98:5\n"
            "   90: Push 10    sort-missing-push.qasm:99:5\n   91: Store    sort-missing-push.qasm:100:5\n"
            "(qdb) quit\n");
}

TEST(DebugMap, AStaleMapIsLeftOutAndNoMapIgnoresIt) {
  Workspace ws;
  const std::string program = assembleWithMap(ws, "countdown-typo.qasm", "countdown.qr");
  const std::string map = program + ".map";
  // --no-map: generated names.
  const Ran plain = debug({"--no-map", "--batch", program});
  EXPECT_NE(plain.err.find("position 9: If Zero \" \\t\"\n"), std::string::npos) << plain.err;
  // The program assembled again without its map: the old map is not used.
  ws.write("countdown.qr", asmtext::assemble("Push 1\nOutputNum\nEnd\n").program);
  const Ran stale = session(ws, program, "run\n");
  EXPECT_EQ(stale.out, "1");
  EXPECT_EQ(stale.err.substr(0, stale.err.find('\n') + 1),
            "quorin-debug: " + map + ": the source map is not used: it describes another program (the program "
            "changed since it was assembled: its size or digest differ)\n");
  // In batch mode that line goes where the report goes, so that standard
  // error stays quorin's.
  ws.own("report");
  const Ran batch = debug({"--batch", "--report", ws.path("report"), program});
  EXPECT_EQ(batch.err, "");
  EXPECT_EQ(batch.status, 0);
  EXPECT_EQ(readFile(ws.path("report")), stale.err.substr(0, stale.err.find('\n') + 1));
}

// Names typed wrong get a suggestion (the assembler's, for commands and
// labels alike), a prefix of several commands names them, a line without an
// instruction stands for the next line with one.
TEST(DebugMap, SuggestionsPrefixesAndTheNextLineWithAnInstruction) {
  Workspace ws;
  const std::string program = assembleWithMap(ws, "sort-missing-push.qasm", "sort.qr");
  const Ran d = session(ws, program, "break srot\nstpe\nst\nbreak sort-missing-push.qasm:2\nbreak sort-missing-push.qasm:96\n");
  EXPECT_NE(d.err.find("(qdb) break srot\nno label is named srot; did you mean sort?\n"), std::string::npos) << d.err;
  EXPECT_NE(d.err.find("(qdb) stpe\nunknown command: stpe; did you mean step? (try help)\n"), std::string::npos);
  EXPECT_NE(d.err.find("(qdb) st\nambiguous command: st could be start, step, stack\n"), std::string::npos);
  // Line 2 is a comment (the first instruction is on line 4); line 96 blank.
  EXPECT_NE(d.err.find("(qdb) break sort-missing-push.qasm:2\nBreakpoint 1 at position 0: Push 0  at "
                       "sort-missing-push.qasm:4:5\n"),
            std::string::npos);
  EXPECT_NE(d.err.find("(qdb) break sort-missing-push.qasm:96\nBreakpoint 2 at position 88: Label print  at "
                       "sort-missing-push.qasm:97:1\n"),
            std::string::npos);
}

// The report on a run past the last instruction names its assembly line;
// one without a map says how to make one.
TEST(DebugMap, PastTheLastInstructionAndWithoutAMap) {
  Workspace ws;
  const std::string program = assembleWithMap(ws, "past.qasm", "past.qr", std::string("Push 1\n# the end\nDiscard\n"));
  const Ran d = debug({"--batch", program});
  EXPECT_NE(d.err.find("  what it means: the run went past the last instruction (a path without End); the last is at "
                       "position 1: Discard  at past.qasm:3:1\n"),
            std::string::npos)
      << d.err;
  EXPECT_EQ(d.err.find("hint: no source map"), std::string::npos);
  ::unlink((program + ".map").c_str());
  const Ran without = debug({"--batch", program});
  EXPECT_EQ(without.err.substr(without.err.size() - debugger::msg::kHintMap.size()), debugger::msg::kHintMap);
  const Ran refused = debug({"--batch", "--no-map", program});
  EXPECT_EQ(refused.err.find("hint: no source map"), std::string::npos);
}

// ------------------------------------------------------------- terminal --

constexpr int kArrives = 10000;

testsupport::ChildProcess atTerminal(const std::string& program, const std::string& history = "") {
  testsupport::ChildSetup setup;
  setup.argv = {QUORIN_DEBUG_BINARY, program};
  setup.atTerminal = true;
  setup.extraEnvironment = {"QUORIN_DEBUG_HISTORY=" + history};
  return testsupport::ChildProcess(setup);
}

// What the terminal shows, its line ends as line feeds (line editing turns
// the terminal's own line-feed translation on while the debugger is at its
// prompt).
std::string screen(const testsupport::ChildProcess& child) {
  std::string text = child.out();
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// Waits until `text` stands on the screen at or after byte `from`.
void waitFor(testsupport::ChildProcess& child, const std::string& text, std::size_t from = 0) {
  for (int k = 0; k < 100 && screen(child).find(text, from) == std::string::npos; ++k)
    child.readOut(child.out().size() + 1, kArrives / 100);
  ASSERT_NE(screen(child).find(text, from), std::string::npos) << screen(child);
}

// What the interrupt key at the prompt leaves on the screen before the new
// prompt's line, and the wait for the prompt to take keys: the line editor
// writes its prompt before it takes the terminal, so a key typed in between
// would reach the terminal's line discipline, which echoes it (a line shows
// twice, the interrupt key as ^C) and keeps Ctrl-V for itself.
#ifdef QUORIN_LIBEDIT
constexpr const char* kPromptInterruptEcho = "";
void awaitPrompt(testsupport::ChildProcess& child) { ASSERT_TRUE(child.awaitKeyMode(kArrives)); }
#else
constexpr const char* kPromptInterruptEcho = "^C";
void awaitPrompt(testsupport::ChildProcess&) {}
#endif

// Types at the prompt on the screen, once it takes keys.
void typeAtPrompt(testsupport::ChildProcess& child, std::string_view keys) {
  awaitPrompt(child);
  child.type(keys);
}

void quit(testsupport::ChildProcess& child) {
  typeAtPrompt(child, "quit\n");
  child.readToEnd(kArrives);
  EXPECT_EQ(child.waitStatus(kArrives), 0);
}

TEST(DebugTerminal, CommandsAtThePromptAndAnEmptyLineRepeatsTheStep) {
  Workspace ws;
  const std::string program = ws.program("p.qr", kCalling);
  testsupport::ChildProcess child = atTerminal(program);
  waitFor(child, "(qdb) ");
  typeAtPrompt(child, "start\n");
  waitFor(child, "position 0: Push 5\n  stack: []\n(qdb) ");
  typeAtPrompt(child, "step\n");
  waitFor(child, "position 1: Call L4\n  stack: [5]\n(qdb) ");
  typeAtPrompt(child, "\n");
  waitFor(child, "position 5: Push 1\n  stack: [5]\n(qdb) ");
  typeAtPrompt(child, "\n");
  waitFor(child, "position 6: Infix Plus\n  stack: [5 1]\n(qdb) ");
  typeAtPrompt(child, "continue\n");
  // The program's "6" has no line feed: the debugger's line starts its own.
  waitFor(child, "6\nThe program performed End at position 3 (status 0).\n(qdb) ");
  quit(child);
}

TEST(DebugTerminal, TheInterruptKeyStopsTheRunAtThePrompt) {
  Workspace ws;
  // The "!" shows that the run has begun (on a loaded machine it may begin
  // long after the command is typed), so the key arrives while it runs.
  const std::string program = ws.program("p.qr", "Push 33\nOutputChar\nLabel l\nPush 1\nDiscard\nJump l\n");
  testsupport::ChildProcess child = atTerminal(program);
  waitFor(child, "(qdb) ");
  const std::size_t typed = screen(child).size();
  typeAtPrompt(child, "run\n");
  waitFor(child, "!", typed);
  child.type("\x03");
  waitFor(child, "Interrupted, position ");
  // The prompt after the interrupt line, not the first one.
  waitFor(child, "(qdb) ", screen(child).find("Interrupted, position "));
  EXPECT_TRUE(child.running());
  // At the prompt the key drops the line begun and prompts again (the line
  // editor takes the key itself; a terminal read by lines echoes it first).
  const std::size_t before = screen(child).size();
  typeAtPrompt(child, "sta");
  waitFor(child, "sta", before);
  child.type("\x03");
  waitFor(child, std::string("sta") + kPromptInterruptEcho + "\n(qdb) ", before);
  EXPECT_TRUE(child.running());
  typeAtPrompt(child, "calls\n");
  waitFor(child, "calls in progress: none\n(qdb) ");
  quit(child);
}

// A second interrupt before the first could stop the run (the program
// blocked on a full pipe) does not end the session: the run stops once the
// write is done, and the session goes on; a third ends it.
TEST(DebugCommands, InterruptsBeforeTheRunCanStop) {
  Workspace ws;
  const std::string program = ws.program("p.qr", "Label l\nPush 97\nOutputChar\nJump l\n");
  for (const int interrupts : {2, 3}) {
    SCOPED_TRACE(interrupts);
    testsupport::ChildSetup setup;
    setup.argv = {QUORIN_DEBUG_BINARY, "-x", ws.write("commands", "run\nquit\n"), program};
    testsupport::ChildProcess child(setup);
    ASSERT_TRUE(child.awaitFullPipe(kLimitMs));
    // Full is not yet blocked: the write that filled the pipe returns, and
    // the run goes on to the next one, which waits.
    ASSERT_TRUE(child.awaitSleeping(kLimitMs));
    for (int k = 0; k < interrupts; ++k) {
      child.signal(SIGINT);
      ASSERT_TRUE(child.awaitSignalTaken(SIGINT, kLimitMs));
    }
    child.readToEnd(kLimitMs);
    if (interrupts == 2) {
      EXPECT_EQ(child.waitStatus(kLimitMs), 0);
      EXPECT_NE(child.err().find("Interrupted, position "), std::string::npos) << child.err();
      EXPECT_NE(child.err().find("(qdb) quit\n"), std::string::npos) << child.err();
    } else {
      EXPECT_EQ(child.waitStatus(kLimitMs), 252);
      EXPECT_EQ(child.err(), "(qdb) run\n" + std::string(debugger::msg::kInterruptedEnding));
    }
  }
}

// At a terminal the program reads what is typed while it runs, and the
// debugger what is typed at its prompt. The interrupt key while the program
// waits for a line returns to the prompt at once, before the ReadNum, and
// neither it nor a second one ends the session or loses a breakpoint.
TEST(DebugTerminal, TheInterruptKeyWhileTheProgramWaitsForInput) {
  Workspace ws;
  const std::string program =
      ws.program("p.qr", "Push 63\nOutputChar\nPush 0\nReadNum\nPush 0\nRetrieve\nPush 1\nInfix Plus\nOutputNum\nEnd\n");
  testsupport::ChildProcess child = atTerminal(program);
  waitFor(child, "(qdb) ");
  typeAtPrompt(child, "break 4\n");
  waitFor(child, "Breakpoint 1 at position 4: Push 0\n(qdb) ");
  typeAtPrompt(child, "run\n");
  waitFor(child, "?");
  // The key once the run waits for input, not between the "?" and the read.
  ASSERT_TRUE(child.awaitSleeping(kArrives));
  child.type("\x03");
  waitFor(child, "?^C\nInterrupted while the program waits for input, position 3: ReadNum\n  stack: [0]\n(qdb) ");
  typeAtPrompt(child, "\x03");
  waitFor(child, std::string("(qdb) ") + kPromptInterruptEcho + "\n(qdb) ");
  typeAtPrompt(child, "info\n");
  waitFor(child, "(qdb) info\nBreakpoint 1 at position 4: Push 0\n(qdb) ");
  typeAtPrompt(child, "continue\n");
  // Typed once the debugger has let go of the terminal (a line editor
  // takes keys one by one).
  ASSERT_TRUE(child.awaitLineMode(kArrives));
  child.type("41\n");
  waitFor(child, "Breakpoint 1, position 4: Push 0\n  stack: []\n(qdb) ");
  typeAtPrompt(child, "heap\n");
  waitFor(child, "heap: cells 0 to below 1 readable\n  0: 41\n(qdb) ");
  typeAtPrompt(child, "continue\n");
  waitFor(child, "42\nThe program performed End at position 9 (status 0).\n(qdb) ");
  quit(child);
}

#ifdef QUORIN_LIBEDIT
// Line editing: the history is kept in its file from one session to the
// next (Up recalls), Tab completes commands and labels, and a control
// character typed into a command is echoed back escaped.
TEST(DebugTerminal, HistoryCompletionAndEscapedEcho) {
  Workspace ws;
  const std::string program = ws.program("p.qr", kCalling);
  const std::string history = ws.path("history");
  ws.own("history");
  {
    testsupport::ChildProcess child = atTerminal(program, history);
    waitFor(child, "(qdb) ");
    typeAtPrompt(child, "br\t2\n");
    waitFor(child, "Breakpoint 1 at position 2: OutputNum\n(qdb) ");
    typeAtPrompt(child, "break L\t\n");
    waitFor(child, "Breakpoint 2 at position 5: Push 1\n(qdb) ");
    // Ctrl-V takes the next key as it is: an escape character.
    typeAtPrompt(child, "frob\x16\x1b[A\n");
    waitFor(child, "unknown command: frob\\x1b[A (try help)\n(qdb) ");
    quit(child);
  }
  testsupport::ChildProcess child = atTerminal(program, history);
  waitFor(child, "(qdb) ");
  // Up four times: quit, frob, break L4, br 2... the first line typed.
  typeAtPrompt(child, "\x1b[A\x1b[A\x1b[A\x1b[A\n");
  waitFor(child, "Breakpoint 1 at position 2: OutputNum\n(qdb) ");
  quit(child);
}
#endif

}  // namespace
}  // namespace quorin::testing
