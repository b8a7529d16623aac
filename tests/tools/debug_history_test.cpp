// quorin-debug's memory of a run: where a value that fails late was made,
// the last write to a cell, and going back in time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_support.hpp"

namespace quorin::testing {
namespace {

struct MadeBy {
  const char* name;
  const char* assembly;
  const char* input;
  const char* line;  // the report's "made by" line
};

// A failure that surfaces late names the instruction that made it, past
// the instructions that only carried the value on.
const MadeBy kMadeBy[] = {
    {"division-carried-through-a-sum", "Push 7\nPush 0\nInfix Divide\nPush 1\nInfix Plus\nDup\nOutputNum\nEnd\n",
     "", "  made by: position 2: Infix Divide, of 7 and 0 (step 3)"},
    {"modulo-as-the-right-operand", "Push 5\nPush 3\nPush 0\nInfix Modulo\nInfix Times\nOutputNum\nEnd\n", "",
     "  made by: position 3: Infix Modulo, of 3 and 0 (step 4)"},
    {"division-kept-in-the-heap", "Push 2\nPush 4\nPush 0\nInfix Divide\nStore\nPush 2\nRetrieve\nOutputNum\nEnd\n",
     "", "  made by: position 3: Infix Divide, of 4 and 0 (step 4)"},
    {"retrieve-above-the-highest", "Push 0\nPush 1\nStore\nPush 9\nRetrieve\nPush 1\nInfix Minus\nOutputNum\nEnd\n",
     "", "  made by: position 4: Retrieve, of cell 9 (step 5)"},
    {"retrieve-at-an-address-that-fails",
     "Push 0\nPush 5\nStore\nPush 3\nPush 0\nRetrieve\nPush 5\nInfix Minus\nInfix Divide\nRetrieve\nOutputNum\nEnd\n", "",
     "  made by: position 8: Infix Divide, of 3 and 0 (step 9)"},
    {"retrieve-at-a-computed-address",
     "Push 0\nPush 5\nStore\nPush 0\nRetrieve\nPush 4\nInfix Plus\nRetrieve\nOutputNum\nEnd\n", "",
     "  made by: position 7: Retrieve, of cell 9 (step 8)"},
    {"retrieve-at-a-negative-address", "Push -3\nRetrieve\nIf Zero z\nLabel z\nEnd\n", "",
     "  made by: position 1: Retrieve, of cell -3 (step 2)"},
    {"readnum-line-that-is-no-number",
     "Push 1\nReadNum\nPush 0\nReadNum\nPush 0\nRetrieve\nPush 1\nRetrieve\nInfix Times\nOutputNum\nEnd\n",
     "12\nx\ty\n", "  made by: position 3: ReadNum, into cell 0, reading line 2 of the input: \"x\\ty\" (step 4)"},
    {"readnum-after-readchar", "Push 0\nReadChar\nPush 0\nReadChar\nPush 4\nReadNum\nPush 4\nRetrieve\nOutputNum\nEnd\n",
     "a\n\"q\"\n", "  made by: position 5: ReadNum, into cell 4, reading line 2 of the input: \"\\\"q\\\"\" (step 6)"},
};

TEST(DebugMadeBy, ALateFailureNamesTheInstructionThatMadeIt) {
  for (const MadeBy& m : kMadeBy) {
    SCOPED_TRACE(m.name);
    Workspace ws;
    const std::string program = ws.program("p.qr", m.assembly);
    const std::string input = ws.write("input", m.input);
    const Ran q = quorin(program, input);
    const Ran d = debug({"--batch", program}, input);
    ASSERT_EQ(q.status, 1);
    EXPECT_EQ(d.out, q.out);
    ASSERT_EQ(d.err.substr(0, q.err.size()), q.err) << "the framed message is quorin's";
    EXPECT_NE(d.err.find(std::string("\n") + m.line + "\n"), std::string::npos) << d.err;
  }
}

// A failure of the instruction itself, or a value made by a Push, has no
// other origin to name.
TEST(DebugMadeBy, AFailureOfItsOwnNamesNoOrigin) {
  for (const char* assembly : {"Push 1\nStore\nEnd\n", "Push 0\nPush 0\nStore\nPush 0\nRetrieve\nOutputChar\nSwap\nEnd\n",
                               "Push -1\nOutputChar\nEnd\n", "raw S S L\nOutputNum\nEnd\n"}) {
    SCOPED_TRACE(assembly);
    Workspace ws;
    const Ran d = debug({"--batch", ws.program("p.qr", assembly)});
    EXPECT_EQ(d.err.find("made by"), std::string::npos) << d.err;
  }
}

// ------------------------------------------------------------ going back --

struct Replayed {
  const char* name;
  const char* assembly;
  const char* input;
  std::vector<int> steps;  // steps to look at
};

// A sum in the heap, calls into a recursion, input read by bytes and by
// lines, values left pending and output along the way.
const Replayed kReplayed[] = {
    {"heap-loop",
     "Push 0\nPush 1\nStore\nPush 1\nPush 0\nStore\nLabel loop\nPush 1\nPush 1\nRetrieve\nPush 0\nRetrieve\n"
     "Infix Plus\nStore\nPush 0\nPush 0\nRetrieve\nPush 1\nInfix Plus\nStore\nPush 0\nRetrieve\nPush 5\n"
     "Infix Minus\nIf Negative loop\nPush 1\nRetrieve\nOutputNum\nEnd\n",
     "", {1, 2, 9, 20, 41, 60}},
    {"recursion",
     "Push 4\nCall down\nEnd\nLabel down\nDup\nOutputNum\nDup\nIf Zero out\nPush 1\nInfix Minus\nCall down\n"
     "Push 1\nInfix Plus\nLabel out\nReturn\n",
     "", {3, 8, 17, 30, 44}},
    {"reading",
     "Push 0\nReadChar\nPush 1\nReadNum\nPush 2\nReadNum\nPush 0\nRetrieve\nOutputChar\nPush 1\nRetrieve\n"
     "Push 2\nRetrieve\nInfix Times\nOutputNum\nPush 3\nReadNum\nEnd\n",
     "x12\n-3\nfoo\n", {2, 4, 6, 9, 11}},
    {"pending",
     "Push 1\nPush 0\nInfix Divide\nPush 2\nDup\nInfix Times\nDup\nInfix Times\nPush 5\nSwap\nStore\n"
     "print \"ok\"\nPush 5\nRetrieve\nOutputNum\nDiscard\nEnd\n",
     "", {3, 6, 10}},
};

// What a session shows from its last stop on: the place, the stacks, the
// heap; and the whole output of the run, once it goes on to its end (what
// was written cannot be taken back, so a run made again must write nothing
// twice and leave nothing out).
struct View {
  std::string shown;
  std::string out;
};

View viewAfter(Workspace& ws, const std::string& program, const std::string& input, const std::string& moves) {
  const Ran d = session(ws, program, "start\n" + moves + "where\nstack 1000\nheap 0 12\ncontinue\nquit\n",
                       ws.write("input", input));
  const std::size_t at = d.err.rfind("(qdb) where\n");
  EXPECT_NE(at, std::string::npos) << d.err;
  const std::size_t end = d.err.find("(qdb) continue\n", at);
  return {at == std::string::npos ? d.err : d.err.substr(at, end - at), d.out};
}

// Going back, and forward again, lands on the very state that a fresh run
// reaches at that step: the place, the stacks and the heap; the run's
// output is that of one run.
TEST(DebugGoingBack, BackAndForthLandsWhereAFreshRunIs) {
  for (const Replayed& r : kReplayed) {
    Workspace ws;
    const std::string program = ws.program("p.qr", r.assembly);
    for (const int k : r.steps) {
      SCOPED_TRACE(std::string(r.name) + " at step " + std::to_string(k));
      auto stepTo = [](int n) { return n > 1 ? "step " + std::to_string(n - 1) + "\n" : std::string(); };
      const View fresh = viewAfter(ws, program, r.input, stepTo(k));
      ASSERT_NE(fresh.shown.find("position"), std::string::npos) << fresh.shown;
      const View back = viewAfter(ws, program, r.input, stepTo(k + 7) + "reverse-step 7\n");
      EXPECT_EQ(back.shown, fresh.shown);
      EXPECT_EQ(back.out, fresh.out);
      const View again =
          viewAfter(ws, program, r.input, stepTo(k + 3) + "reverse-step " + std::to_string(k + 2) + "\nstep " +
                                              std::to_string(k - 1 > 0 ? k - 1 : 1) + "\n");
      if (k > 1) {
        EXPECT_EQ(again.shown, fresh.shown);
        EXPECT_EQ(again.out, fresh.out);
      }
    }
  }
}

// A run that ended or failed can be gone back into; reverse-next steps
// back over a call, reverse-continue to the previous breakpoint; the start
// of the run is as far as it goes.
TEST(DebugGoingBack, OverCallsToBreakpointsAndFromTheEnd) {
  Workspace ws;
  // 0 Push 5, 1 Call, 2 OutputNum, 3 End, 4 Label, 5 Push 1, 6 Infix Plus, 7 Return.
  const std::string program = ws.program("p.qr", "Push 5\nCall inc\nOutputNum\nEnd\nLabel inc\nPush 1\nInfix Plus\nReturn\n");
  const Ran d = session(ws, program,
                        "break 6\nrun\nstep 2\nreverse-next\nreverse-next\nreverse-continue\nstep\nreverse-continue\ncontinue\n"
                        "continue\n"
                        "reverse-step\nreverse-step 100\nreverse-step\nreverse-continue\nquit\n");
  EXPECT_EQ(d.out, "6") << "the output is written once, however often the run is made again";
  EXPECT_EQ(d.err,
            "(qdb) break 6\nBreakpoint 1 at position 6: Infix Plus\n"
            "(qdb) run\nBreakpoint 1, position 6: Infix Plus\n  stack: [5 1]\n"
            "(qdb) step 2\nposition 2: OutputNum\n  stack: [6]\n"
            "(qdb) reverse-next\nposition 1: Call L4\n  stack: [5]\n"
            "(qdb) reverse-next\nposition 0: Push 5\n  stack: []\n"
            "(qdb) reverse-continue\nAlready at the start of the run.\n"
            "(qdb) step\nposition 1: Call L4\n  stack: [5]\n"
            "(qdb) reverse-continue\nNo earlier stop: back at the start of the run.\nposition 0: Push 5\n  stack: []\n"
            "(qdb) continue\nBreakpoint 1, position 6: Infix Plus\n  stack: [5 1]\n"
            "(qdb) continue\nThe program performed End at position 3 (status 0).\n"
            "(qdb) reverse-step\nposition 3: End\n  stack: []\n"
            "(qdb) reverse-step 100\nposition 0: Push 5\n  stack: []\n"
            "(qdb) reverse-step\nAlready at the start of the run.\n"
            "(qdb) reverse-continue\nAlready at the start of the run.\n"
            "(qdb) quit\n");
}

// The input a run read is given again to the run made again, and what the
// program reads after that comes from the input as it goes on.
TEST(DebugGoingBack, TheRunMadeAgainReadsTheSameInput) {
  Workspace ws;
  const std::string program =
      ws.program("p.qr", "Push 0\nReadNum\nPush 0\nRetrieve\nOutputNum\nPush 0\nReadNum\nPush 0\nRetrieve\nOutputNum\nEnd\n");
  const std::string input = ws.write("input", "17\n25\n");
  const Ran d = session(ws, program, "break 5\nrun\nreverse-step 3\nprint heap[0]\ncontinue\ncontinue\n", input);
  EXPECT_EQ(d.out, "1725");
  EXPECT_NE(d.err.find("(qdb) print heap[0]\nheap[0] = 17\n"), std::string::npos) << d.err;
  EXPECT_NE(d.err.find("The program performed End at position 10 (status 0)."), std::string::npos) << d.err;
}

// ---------------------------------------------------------- who wrote it --

// The silent off-by-one: a loop that should write cells 1 to 3 writes 0 to
// 2. last-write names the Store and the value it replaced; a conditional
// breakpoint stops at the one iteration that matters.
TEST(DebugLastWrite, TheLastStoreToACellAndWhatItReplaced) {
  Workspace ws;
  const std::string assembly =
      "cell i 10\n"
      "Push i; Push 0; Store\n"
      "Label loop\n"
      "Push i; Retrieve; Push 7; Store        # meant: cell i + 1\n"
      "Push i; Push i; Retrieve; Push 1; Infix Plus; Store\n"
      "Push i; Retrieve; Push 3; Infix Minus; If Negative loop\n"
      "End\n";
  const std::string program = assembleWithMap(ws, "fill.qasm", "fill.qr", assembly);
  const Ran d = session(ws, program,
                        "last-write 0\nrun\nlast-write 0\nlast-write 3\nlast-write i\nlast-write x\n"
                        "break 7 if i == 2\nrun\nprint i\nprint top[1]\nprint heap[i]\nlast-write 2\nwatch i\nheap i\nquit\n");
  const std::string fill = "fill.qasm";
  EXPECT_NE(d.err.find("(qdb) last-write 0\ncell 0 has not been written in this run\n"), std::string::npos) << d.err;
  // Storing cell 10 made cells 0 to 9 hold 0: the first write to cell 0
  // replaced that 0.
  EXPECT_NE(d.err.find("(qdb) last-write 0\ncell 0 was last written at step 8 by position 7: Store  at " + fill +
                       ":4:27, replacing 0\n    | Push i; Retrieve; Push 7; Store        # meant: cell i + 1\n"),
            std::string::npos)
      << d.err;
  EXPECT_NE(d.err.find("(qdb) last-write 3\ncell 3 has not been written in this run\n"), std::string::npos);
  EXPECT_NE(d.err.find("(qdb) last-write i\ncell 10 was last written at step 44 by position 13: Store  at " + fill +
                       ":5:47, replacing 2\n"),
            std::string::npos)
      << d.err;
  EXPECT_NE(d.err.find("(qdb) last-write x\nno heap cell is named x\n"), std::string::npos);
  // The third time round, the Store is about to write cell 2, not 3.
  EXPECT_NE(d.err.find("Breakpoint 1, position 7: Store  at " + fill + ":4:27\n"), std::string::npos) << d.err;
  EXPECT_NE(d.err.find("(qdb) print i\ni = 2\n(qdb) print top[1]\ntop[1] = 2\n(qdb) print heap[i]\nheap[i] = 0\n"),
            std::string::npos)
      << d.err;
  // Stopped before the Store, the Store has not written yet.
  EXPECT_NE(d.err.find("(qdb) last-write 2\ncell 2 has not been written in this run\n"), std::string::npos) << d.err;
  EXPECT_NE(d.err.find("(qdb) watch i\nWatch 2: heap cell 10 (i)\n"), std::string::npos) << d.err;
  EXPECT_NE(d.err.find("(qdb) heap i\nheap: cells 0 to below 11 readable\n  10 (i): 2\n"), std::string::npos) << d.err;
}

// The README's off-by-one, word for word: the squares land one cell low,
// and four commands find it.
TEST(DebugLastWrite, TheSquaresOffByOneOfTheReadme) {
  Workspace ws;
  const std::string program = assembleWithMap(ws, "squares.qasm", "squares.qr", fixture("squares-off-by-one.qasm"));
  const Ran d = session(ws, program, "run\nlast-write 3\nbreak squares.qasm:8 if i == 3\nrun\nquit\n");
  EXPECT_EQ(d.out, "4 9 0\n");
  EXPECT_EQ(d.err,
            "(qdb) run\nThe program performed End at position 39 (status 0).\n"
            "(qdb) last-write 3\ncell 3 has not been written in this run\n"
            "(qdb) break squares.qasm:8 if i == 3\nBreakpoint 1 at position 12: Store  at squares.qasm:8:1 if i == 3\n"
            "(qdb) run\nBreakpoint 1, position 12: Store  at squares.qasm:8:1\n  stack: [2 9]\n"
            "(qdb) quit\n");
}

// The history of writes is bounded; a cell past the bound is said to be
// beyond it, not merely unwritten.
TEST(DebugLastWrite, TheHistoryIsCutWithAMessage) {
  Workspace ws;
  // Cells 300000 down to 1, each written once.
  const std::string program =
      ws.program("p.qr", "Push 0\nPush 300000\nStore\nLabel loop\nPush 0\nRetrieve\nPush 0\nRetrieve\nStore\n"
                         "Push 0\nPush 0\nRetrieve\nPush 1\nInfix Minus\nStore\nPush 0\nRetrieve\nIf Zero done\n"
                         "Jump loop\nLabel done\nEnd\n");
  const Ran d = session(ws, program, "run\nlast-write 300000\nlast-write 5\nquit\n");
  EXPECT_NE(d.err.find("(qdb) last-write 300000\ncell 300000 was last written at step 9 by position 8: Store, "
                       "replacing not stored\n"),
            std::string::npos)
      << d.err;
  EXPECT_NE(d.err.find("(qdb) last-write 5\ncell 5 has not been written in this run, as far as the history goes "
                       "(it keeps the first 262144 cells written)\n"),
            std::string::npos)
      << d.err;
}

// ------------------------------------------------- expressions and stops --

struct Printed {
  const char* expression;
  const char* shown;
};

// At a stop with the stack [1/0 5 -7] and the cells 0 = 3 and 1 = 1/0.
const Printed kPrinted[] = {
    {"top", "-7"},
    {"top[1] * top", "-35"},
    {"stack[0]", "failed (raises \"divide by zero\" when needed)"},
    {"stack[0] + 1", "unknown (a value that fails when it is needed)"},
    {"heap[0] * 2 - 1", "5"},
    {"heap[1]", "failed (raises \"divide by zero\" when needed)"},
    {"heap[9]", "not stored"},
    {"heap[9] == 0", "unknown (a cell never stored)"},
    {"depth", "3"},
    {"1 + 2 * 3", "7"},
    {"10 - 2 - 3", "5"},
    {"(1 + 2) * 3 <= 9", "1"},
    {"-7 / 2", "-4"},
    {"-7 % 2", "1"},
    {"7 % -2", "-1"},
    {"1 / (depth - 3)", "unknown (a division by zero)"},
    {"top < 0 && heap[0] == 3", "1"},
    {"!(top < 0) || stack[5] == 1", "unknown (no such stack entry)"},
    {"4611686018427387903 + 1", "unknown (a number beyond 63 bits)"},
    {"nosuch", "unknown (no cell or constant is named nosuch)"},
};

TEST(DebugExpressions, PrintComputesNothingOfTheMachine) {
  Workspace ws;
  const std::string program = ws.program(
      "p.qr", "Push 0\nPush 3\nStore\nPush 1\nPush 1\nPush 0\nInfix Divide\nStore\n"
              "Push 1\nPush 0\nInfix Divide\nPush 5\nPush -7\nEnd\n");
  std::string commands = "break 13\nrun\n";
  for (const Printed& p : kPrinted) commands += std::string("print ") + p.expression + "\n";
  std::string longSum = "1", deep = "1";
  for (int k = 0; k < 1500; ++k) longSum += "+1";
  for (int k = 0; k < 1000; ++k) deep = "(" + deep + ")";
  commands += "print\nprint (1\nprint top[\nprint 1 +\nprint 1 $ 2\nprint " + longSum + "\nprint " + deep + "\nprint " +
              std::string(3000, '-') + "1\ncontinue\n";
  const Ran d = session(ws, program, commands);
  for (const Printed& p : kPrinted)
    EXPECT_NE(d.err.find(std::string("(qdb) print ") + p.expression + "\n" + p.expression + " = " + p.shown + "\n"),
              std::string::npos)
        << p.expression << "\n" << d.err;
  for (const char* bad : {"print (1\nbad expression: missing )\n", "print top[\nbad expression: an expression is missing\n",
                          "print 1 +\nbad expression: an expression is missing\n",
                          "print 1 $ 2\nbad expression: unexpected text: $ 2\n",
                          "print\nprint EXPR, display EXPR"})
    EXPECT_NE(d.err.find(std::string("(qdb) ") + bad), std::string::npos) << bad << "\n" << d.err;
  // Hostile lengths are refused, not evaluated to the end of the stack.
  EXPECT_NE(d.err.find("\nbad expression: too long (at most 1000 operators and operands)\n"), std::string::npos);
  EXPECT_NE(d.err.find("\nbad expression: nested too deeply\n"), std::string::npos);
  EXPECT_EQ(d.status, 0);
}

// display shows its expressions at every stop; a watch with a condition
// stops only when it holds; trace on writes each instruction performed.
TEST(DebugExpressions, DisplaysConditionsAndTheTraceInASession) {
  Workspace ws;
  const std::string program =
      ws.program("p.qr", "Push 0\nLabel loop\nDup\nPush 4\nSwap\nStore\nPush 1\nInfix Plus\nDup\nPush 5\n"
                         "Infix Minus\nIf Negative loop\nEnd\n");
  const Ran d = session(ws, program,
                        "watch 4 if heap[4] > 2\ndisplay heap[4]\ndisplay top\ninfo\nrun\nundisplay 2\n"
                        "trace on\nstep 2\ntrace off\ncontinue\nquit\n");
  EXPECT_EQ(d.err,
            "(qdb) watch 4 if heap[4] > 2\nWatch 1: heap cell 4 if heap[4] > 2\n"
            "(qdb) display heap[4]\nDisplay 2: heap[4]\n(qdb) display top\nDisplay 3: top\n"
            "(qdb) info\nWatch 1: heap cell 4 if heap[4] > 2\nDisplay 2: heap[4]\nDisplay 3: top\n"
            "(qdb) run\nWatch 1: heap cell 4 changed from 2 to 3, by position 5: Store\nposition 6: Push 1\n"
            "  stack: [3]\n  2: heap[4] = 3\n  3: top = 3\n"
            "(qdb) undisplay 2\nDeleted 2\n"
            "(qdb) trace on\nEach instruction performed is traced.\n"
            "(qdb) step 2\n6: Push 1  [3]\n7: Infix Plus  [3 1]\nposition 8: Dup\n  stack: [4]\n  3: top = 4\n"
            "(qdb) trace off\nThe trace is off.\n"
            "(qdb) continue\nWatch 1: heap cell 4 changed from 3 to 4, by position 5: Store\nposition 6: Push 1\n"
            "  stack: [4]\n  3: top = 4\n"
            "(qdb) quit\n");
}

}  // namespace
}  // namespace quorin::testing
