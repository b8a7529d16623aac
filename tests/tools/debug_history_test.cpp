// quorin-debug's memory of a run: where a value that fails late was made,
// the last write to a cell, and going back in time.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace quorin::testing
