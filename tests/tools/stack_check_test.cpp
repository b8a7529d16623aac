// The stack checker through the assembler: the faults it is sure of, at
// their place and with their reason; the correct programs it leaves alone
// however their depths move; the depths it knows; and the programs of this
// repository, which run cleanly and so must give it nothing to say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "assembler.hpp"
#include "stack_check.hpp"
#include "stack_messages.hpp"

namespace {

namespace m = quorin::asmtext::msg;
using quorin::asmtext::assemble;
using quorin::asmtext::Assembly;
using quorin::asmtext::checkStack;
using quorin::asmtext::Diagnostic;
using quorin::asmtext::StackCheck;

// Message pieces pass through here because a std::string and a string_view cannot be joined with
// +. The builders below put expected texts together from the checker's own message constants, so a
// change of wording needs no change in the cases.
std::string str(std::string_view s) { return std::string(s); }

// The message for an instruction the stack is too short for.
std::string tooShort(const std::string& holds, const std::string& instruction, int needs, const std::string& after = {}) {
  // The prefix about a preceding call is added only when `after` is given. tooShort(holds(1),
  // "Store", 2, "Call setup") begins with it, while tooShort(kEmpty, "Discard", 1) starts directly
  // with what the stack holds.
  std::string out = after.empty() ? std::string() : str(m::kAfterCall) + after + str(m::kAfterCallEnd);
  return out + holds + str(m::kOnEveryWayNeeds) + instruction + str(m::kNeeds) + std::to_string(needs);
}
// The empty stack has its own wording, so cases use this instead of holds(0), which would build a
// text with a number in it.
const std::string kEmpty = str(m::kStackEmpty);
// Pass atMost when the ways in bring different depths and n is the largest of them. In "Push 0, If
// Zero a, Push 1, Label a, Swap" the jump arrives with 0 values and the fall-through with 1, so
// the expected text is holds(1, true).
std::string holds(int n, bool atMost = false) {
  return str(m::kStackHolds) + (atMost ? str(m::kAtMost) : "") + std::to_string(n) + str(n == 1 ? m::kOneValue : m::kValues);
}
std::string inCallee(const std::string& label, const std::string& lines) {
  return str(m::kInCallee) + label + str(lines.find(" and ") == std::string::npos ? m::kCalledFromLine : m::kCalledFromLines) +
         lines.substr(lines.find(' ') + 1) + str(m::kCalledFromEnd);
}
// With no arguments the message names no range, which is the form for a single unreachable line. A
// `from` of 0 can mean "no range" because lines count from 1.
std::string unreachable(int from = 0, int to = 0) {
  return str(m::kUnreachable) +
         (from == 0 ? std::string() : str(m::kLinesFrom) + std::to_string(from) + str(m::kLinesTo) + std::to_string(to) + str(m::kLinesEnd));
}
std::string neverNamed(const std::string& label) { return str(m::kNeverNamed) + label + str(m::kNeverNamedEnd); }
// `line` and `from` describe the instruction that falls through into the subroutine, not the Label
// itself. The warning's own position is the label's name.
std::string runOn(const std::string& label, int line, const std::string& from) {
  return str(m::kCallTarget) + label + str(m::kRunOnFromLine) + std::to_string(line) + str(m::kRunOnFrom) + from +
         str(m::kRunOnFromEnd);
}

// Lines and columns count from 1, and length covers the marked word, so an indented "  Discard" is
// {1, 3, 7}.
struct Expected {
  int line;
  int column;
  int length;
  std::string message;
  // Zero in both end fields means the warning stays on one line. Otherwise endColumn is one past
  // the last character: a range ending in "End" at column 1 has endColumn 4.
  int endLine = 0;  // for a warning over several lines, where it ends
  int endColumn = 0;
};

// An empty warnings list is an expectation too: the program must give no warning at all.
struct Case {
  const char* what;
  const char* text;
  std::vector<Expected> warnings;
};

// Used only as failure output, so that a mismatch in the number of warnings shows what the checker
// did say.
std::string describe(const std::vector<Diagnostic>& ds) {
  std::string out;
  for (const Diagnostic& d : ds)
    out += std::to_string(d.line) + ":" + std::to_string(d.column) + "+" + std::to_string(d.length) + " " + d.message + "\n";
  return out;
}

// Warnings are compared by index, so a case must list them in the order the checker returns them.
// The ASSERT macros return from this helper alone, so the remaining cases of the table still run
// after one fails.
void expectWarnings(const Case& c) {
  const Assembly a = assemble(c.text);
  ASSERT_TRUE(a.ok()) << c.what;
  const StackCheck check = checkStack(a);
  EXPECT_TRUE(check.complete) << c.what;
  const std::vector<Diagnostic>& got = check.warnings;
  // This has to be an ASSERT: the loop below indexes both lists with the same k and would read
  // past the end of the shorter one.
  ASSERT_EQ(got.size(), c.warnings.size()) << c.what << "\n" << describe(got);
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].line, c.warnings[k].line) << c.what;
    EXPECT_EQ(got[k].column, c.warnings[k].column) << c.what;
    EXPECT_EQ(got[k].length, c.warnings[k].length) << c.what;
    EXPECT_EQ(got[k].endLine, c.warnings[k].endLine) << c.what;
    EXPECT_EQ(got[k].endColumn, c.warnings[k].endColumn) << c.what;
    EXPECT_EQ(got[k].message, c.warnings[k].message) << c.what;
  }
}

// Each case lists all the warnings its program gives, so it also checks that a fault brings no
// follow-up warnings. After "Call f, Discard" fails on the empty stack, the Label f behind it is
// not reported as run on into.
TEST(StackCheck, CertainFaultsAreWarnedAtTheirWordWithTheirReason) {
  // How a depth is worked out in the first case: Push 5 leaves 1 value, setup discards it and
  // pushes another, so 1 value is left at Store, which needs 2. The reason names the call, since
  // the caller's own lines do not show where the value went.
  const std::vector<Case> cases = {
      {"a Store short of its address after a callee that leaves one value",
       "Push 5\nCall setup\nStore\nEnd\nLabel setup\n  Discard\n  Push 1\n  Return\n",
       {{3, 1, 5, tooShort(holds(1), "Store", 2, "Call setup")}}},
      {"an instruction on the empty stack at the start", "  Discard\nEnd\n", {{1, 3, 7, tooShort(kEmpty, "Discard", 1)}}},
      {"two ways in, one value on each", "Push 0\nIf Zero a\nPush 1\nJump b\nLabel a\nPush 2\nLabel b\nInfix Plus\nEnd\n",
       {{8, 1, 10, tooShort(holds(1), "Infix Plus", 2)}}},
      {"two ways in with different depths, both short", "Push 0\nIf Zero a\nPush 1\nLabel a\nSwap\nEnd\n",
       {{5, 1, 4, tooShort(holds(1, true), "Swap", 2)}}},
      {"a callee with two exits of one effect, then too few", "Call two\nStore\nEnd\nLabel two\nPush 0\nIf Zero a\nPush 1\n"
       "Return\nLabel a\nPush 2\nReturn\n",
       {{2, 1, 5, tooShort(holds(1), "Store", 2, "Call two")}}},
      {"a callee short on every call: warned once, in the callee, and nothing after it",
       "Push 1\nCall f\nPush 1\nCall f\nEnd\nLabel f\nSwap\nReturn\n",
       {{7, 1, 4, inCallee("f", "line 2") + tooShort(holds(1), "Swap", 2)}}},
      {"a callee short on the Calls of both ways", "Push 0\nIf Zero a\nCall f\nEnd\nLabel a\nCall f\nEnd\nLabel f\n"
       "Discard\nReturn\n",
       {{9, 1, 7, inCallee("f", "lines 3 and 6") + tooShort(kEmpty, "Discard", 1)}}},
      {"a callee short on the Calls of four ways: three are listed",
       "Push 0\nIf Zero a\nPush 0\nIf Zero b\nPush 0\nIf Zero c\nCall f\nEnd\nLabel a\nCall f\nEnd\nLabel b\nCall f\n"
       "End\nLabel c\nCall f\nEnd\nLabel f\nDiscard\nReturn\n",
       {{19, 1, 7, inCallee("f", "lines 7, 10, 13" + str(m::kListOthers)) + tooShort(kEmpty, "Discard", 1)}}},
      {"a callee that pops more than its caller has", "Call add\nOutputNum\nEnd\nLabel add\nInfix Plus\nReturn\n",
       {{5, 1, 10, inCallee("add", "line 1") + tooShort(kEmpty, "Infix Plus", 2)}}},
      {"an If on the empty stack", "Label top\nIf Negative top\nEnd\n", {{2, 1, 11, tooShort(kEmpty, "If Negative top", 1)}}},
      {"a Return in the outermost code", "Push 1\n  Return\n", {{2, 3, 6, str(m::kReturnWithoutCall)}}},
      {"a Return that only a Jump from the outermost code reaches", "Push 1\nJump tail\nLabel tail\nReturn\n",
       {{4, 1, 6, str(m::kReturnWithoutCall)}}},
      {"a subroutine that the code before it runs on into", "Push 1\nCall f\nDiscard\nLabel f\nReturn\n",
       {{4, 7, 1, runOn("f", 3, "Discard")}}},
      {"a subroutine run on into after a Call returns", "Call f\nCall g\nLabel g\nReturn\nLabel f\nReturn\n",
       {{3, 7, 1, runOn("g", 2, "Call g")}}},
      {"a subroutine after an instruction that always fails: not run into", "Call f\nDiscard\nLabel f\nReturn\n",
       {{2, 1, 7, tooShort(kEmpty, "Discard", 1, "Call f")}}},
      {"a subroutine that the program starts in", "Label f\nPush 0\nIf Zero done\nCall f\nLabel done\nEnd\n",
       {{1, 7, 1, str(m::kCallTarget) + "f" + str(m::kEnteredAtStart)}}},
      {"code after End, with a label inside it", "Push 1\nOutputNum\nEnd\nPush 2\nLabel spare\nOutputNum\nEnd\n",
       {{4, 1, 4, unreachable(4, 7), 7, 4}}},
      {"a subroutine that nothing calls", "End\nLabel helper\nPush 2\nReturn\n",
       {{2, 1, 5, str(m::kNeverNamed) + "helper" + str(m::kNeverNamedUnreachable) + str(m::kLinesFrom) + "2" +
                      str(m::kLinesTo) + "4" + str(m::kLinesEnd), 4, 7}}},
      {"a label after End", "End\nLabel \" \"\n", {{2, 7, 3, neverNamed("\" \"")}}},
      {"code after a Call whose callee never returns", "Call forever\nPush 1\nOutputNum\nEnd\nLabel forever\nJump forever\n",
       {{2, 1, 4, unreachable(2, 4), 4, 4}}},
      {"one line jumped over", "Push 0\nJump out\n  Dup\nLabel out\nEnd\n", {{3, 3, 3, unreachable()}}},
      {"code after a Jump to a label that no Label defines", "Jump nowhere\nPush 1\nEnd\n", {{2, 1, 4, unreachable(2, 3), 3, 4}}},
      {"labels never named, quoted or not", "Label spare\nLabel \" \\t\"\nEnd\n",
       {{1, 7, 5, neverNamed("spare")}, {2, 7, 5, neverNamed("\" \\t\"")}}},
  };
  for (const Case& c : cases) expectWarnings(c);
}

// These guard against false alarms. A fault may be reported only if it happens on every way to the
// instruction, so a program that could fail on one way but not on another must stay without a
// warning.
TEST(StackCheck, CorrectProgramsWhoseDepthsMoveAreLeftAlone) {
  // Two cases show the limits. `maybe` returns with two more values when its last If falls through
  // than when it jumps, so Store may have enough and nothing is certain. The recursion that starts
  // from 5 adds one value per level until it reaches 0, so its callee has no single effect to rely
  // on.
  const std::vector<Case> cases = {
      {"a loop that keeps its depth", "Push 3\nLabel loop\nDup\nOutputNum\nPush 1\nInfix Minus\nDup\nIf Zero done\n"
       "Jump loop\nLabel done\nDiscard\nEnd\n", {}},
      {"a loop that pushes each pass, then one that pops each pass",
       "Push 0\nLabel read\nPush 0\nReadNum\nPush 0\nRetrieve\nDup\nIf Zero write\nJump read\nLabel write\nDiscard\n"
       "Label next\nDup\nIf Zero done\nOutputNum\nJump next\nLabel done\nEnd\n", {}},
      {"a loop that pops values pushed before it", "Push 0\nPush 3\nPush 2\nPush 1\nLabel l\nDup\nIf Zero done\n"
       "OutputNum\nJump l\nLabel done\nEnd\n", {}},
      {"recursion with a fixed effect", "Push 5\nCall fact\nOutputNum\nEnd\nLabel fact\nDup\nIf Zero base\nDup\nPush 1\n"
       "Infix Minus\nCall fact\nInfix Times\nReturn\nLabel base\nDiscard\nPush 1\nReturn\n", {}},
      {"recursion that leaves a value on every level", "Push 5\nCall f\nSwap\nStore\nEnd\nLabel f\nDup\nIf Zero base\n"
       "Dup\nPush 1\nInfix Minus\nCall f\nReturn\nLabel base\nReturn\n", {}},
      {"mutual recursion", "Push 6\nCall even\nOutputNum\nEnd\nLabel even\nDup\nIf Zero yes\nPush 1\nInfix Minus\n"
       "Call odd\nReturn\nLabel yes\nDiscard\nPush 1\nReturn\nLabel odd\nDup\nIf Zero no\nPush 1\nInfix Minus\n"
       "Call even\nReturn\nLabel no\nDiscard\nPush 0\nReturn\n", {}},
      {"a callee with two exits of one effect", "Push 7\nCall two\nStore\nEnd\nLabel two\nPush 0\nIf Zero a\nPush 1\n"
       "Return\nLabel a\nPush 2\nReturn\n", {}},
      {"a callee whose effect depends on a branch", "Call maybe\nStore\nEnd\nLabel maybe\nPush 0\nDup\nReadNum\n"
       "Retrieve\nIf Zero none\nPush 1\nPush 2\nLabel none\nReturn\n", {}},
      {"a callee that takes its arguments from the caller", "Push 1\nPush 2\nCall add\nOutputNum\nEnd\nLabel add\n"
       "Infix Plus\nReturn\n", {}},
      {"a callee called at two depths", "Push 1\nCall f\nPush 1\nPush 2\nCall f\nStore\nOutputNum\nEnd\nLabel f\n"
       "Dup\nOutputNum\nReturn\n", {}},
      {"a tail call through a Jump", "Push 1\nCall f\nOutputNum\nEnd\nLabel f\nJump g\nLabel g\nPush 1\nInfix Plus\n"
       "Return\n", {}},
      {"a Return reached inside a call and by a Jump that only a call reaches",
       "Call f\nEnd\nLabel f\nPush 0\nIf Zero out\nReturn\nLabel out\nJump back\nLabel back\nReturn\n", {}},
      {"a loop of calls that each leave the depth alone", "Push 3\nLabel loop\nCall step\nDup\nIf Zero done\nJump loop\n"
       "Label done\nEnd\nLabel step\nPush 1\nInfix Minus\nReturn\n", {}},
      {"print lines", "print \"hi\"\nEnd\n", {}},
      {"an End kept after a Call that never returns", "Call main\nEnd\nLabel main\nPush 1\nOutputNum\nEnd\n", {}},
      {"an If whose label no Label defines, and its way on", "Push 1\nIf Zero nowhere\nEnd\n", {}},
      {"a Jump back into the outermost code from a callee", "Call f\nLabel after\nEnd\nLabel f\nJump after\n", {}},
  };
  for (const Case& c : cases) expectWarnings(c);
}

// Both programs assemble, and both start with something that is a certain fault elsewhere in these
// tests: Discard on the empty stack, and Return with no Call. One raw or bytes line must still
// silence the whole result, depths included, because its effect on the flow is unknown.
TEST(StackCheck, TokensItCannotReadSilenceIt) {
  for (const char* text : {"Discard\nraw SS TL\nEnd\n", "Return\nbytes \"\\t\\n\\n\"\nEnd\n"}) {
    const Assembly a = assemble(text);
    const StackCheck as = checkStack(a);
    ASSERT_TRUE(a.ok()) << text;
    EXPECT_FALSE(as.complete) << text;
    EXPECT_TRUE(as.warnings.empty()) << text << describe(as.warnings);
    EXPECT_TRUE(as.depths.empty()) << text;
  }
}

TEST(StackCheck, DepthsAreGivenWhereEveryWayAgrees) {
  struct DepthCase {
    const char* text;
    std::vector<std::pair<int, long>> depths;  // (line, depth), the lines not listed unknown
  };
  // In the first program, Push 3 brings 1 value to the loop. Dup makes 2, OutputNum 1, Push 1
  // makes 2, Infix Minus 1, Dup 2 and If Zero takes one. The Jump returns with 1, which agrees
  // with the first entry, so every line has a known depth.
  const std::vector<DepthCase> cases = {
      {"Push 3\nLabel loop\nDup\nOutputNum\nPush 1\nInfix Minus\nDup\nIf Zero done\nJump loop\nLabel done\nEnd\n",
       {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 1}, {6, 2}, {7, 1}, {8, 2}, {9, 1}, {10, 1}, {11, 1}}},
      // The loop pushes on each pass: its depth is unbounded, the lines before it are known.
      {"Push 9\nLabel l\nPush 1\nJump l\n", {{1, 0}}},
      // Called at one depth: the callee's lines are known; the code after
      // End and the blank and comment lines have none.
      {"Push 1\nCall f\n\n# comment\nEnd\nLabel f\nDup\nDiscard\nReturn\nPush 4\n", {{1, 0}, {2, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {9, 1}}},
      // Called at two depths: the callee's lines are not known.
      {"Call f\nPush 1\nCall f\nEnd\nLabel f\nReturn\n", {{1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      // Past a certain failure nothing is known.
      {"Discard\nPush 1\nEnd\n", {{1, 0}}},
  };
  for (const DepthCase& c : cases) {
    const Assembly a = assemble(c.text);
    const StackCheck as = checkStack(a);
    ASSERT_TRUE(a.ok()) << c.text;
    // The whole list is compared, not just the listed lines, so a depth given for a line that
    // should be unknown fails as well. The cast brings the checker's depth to the type used in the
    // table.
    std::vector<std::pair<int, long>> got;
    for (const auto& d : as.depths) got.emplace_back(d.line, static_cast<long>(d.depth));
    EXPECT_EQ(got, c.depths) << c.text;
    for (const auto& [line, depth] : c.depths) EXPECT_EQ(quorin::asmtext::depthBeforeLine(as, line), depth) << c.text;
    // A line without a known depth gives -1, even one far past the end of the program. That cannot
    // be mistaken for a depth, because 0 already means an empty stack.
    EXPECT_EQ(quorin::asmtext::depthBeforeLine(as, 1000), -1) << c.text;
  }
}

// An unused label and code after End can be greyed. A real fault must not carry the flag, since
// the repository tests below tell harmless remarks from stack faults by it alone.
TEST(StackCheck, UnneededTextIsMarkedSoEditorsCanGreyIt) {
  const Assembly a = assemble("Label spare\nEnd\nPush 1\n");
  const StackCheck as = checkStack(a);
  ASSERT_EQ(as.warnings.size(), 2u) << describe(as.warnings);
  EXPECT_TRUE(as.warnings[0].unneeded);
  EXPECT_TRUE(as.warnings[1].unneeded);
  const Assembly b = assemble("Discard\nEnd\n");
  const StackCheck bs = checkStack(b);
  ASSERT_EQ(bs.warnings.size(), 1u);
  EXPECT_FALSE(bs.warnings[0].unneeded);
}

// Random programs, each walked many times with every If decided at random:
// the ways a walk takes are ways the checker must have taken into account
// (it reads no value), so no walk may contradict what it says. A walk
// stops where the machine would (End, a Return with no Call, too few
// values, a label that no Label defines, the end of the program) or after
// 200 steps.
TEST(StackCheck, RandomProgramsWalkedAtRandomNeverContradictIt) {
  // Running an op takes `needs` values off and then puts `leaves` on. Infix Plus at depth 3 gives
  // 3 - 2 + 1 = 2. Swap is 2 and 2: the depth stays the same but two values must be there.
  struct Op {
    const char* text;
    int needs;
    int leaves;
  };
  const std::vector<Op> plain = {{"Push 1", 0, 1}, {"Dup", 1, 2},       {"Swap", 2, 2},      {"Discard", 1, 0},
                                 {"Infix Plus", 2, 1}, {"Store", 2, 0}, {"Retrieve", 1, 1}, {"OutputNum", 1, 0},
                                 {"print \"x\"", 0, 0}};
  // The order matters: a Kind is used as the index into `words` below, so both lists must change
  // together.
  enum Kind { Plain, Label, Call, Jump, If, Return, End };
  struct Line {
    Kind kind;
    int op;     // Plain: index into `plain`
    int label;  // Label, Call, Jump, If
  };
  // The fixed seed makes each run test the same programs, so a failure can be repeated. Taking the
  // remainder instead of using a standard distribution keeps this independent of the library,
  // because only the engine's output is fixed by the standard.
  std::mt19937 random(20270103);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::size_t walks = 0, checkedDepths = 0, checkedFaults = 0;
  for (int program = 0; program < 3000; ++program) {
    // Some pushes, a body, End; then up to three subroutines L0.. of a
    // body each and a Return. Bodies hold any statement, Labels and
    // Returns included.
    std::vector<Line> lines;
    auto body = [&](int length) {
      for (int k = 0; k < length; ++k) {
        // Of 40 picks, 22 give a plain op, 3 a Label, 5 a Call, 2 a Jump, 5 an If, 2 a Return and
        // 1 an End. The extra weight on Push keeps walks from running out of values almost at
        // once.
        const int pick = below(40);  // a Push a quarter of the time
        lines.push_back({pick < 22 ? Plain : pick < 25 ? Label : pick < 30 ? Call : pick < 32 ? Jump : pick < 37 ? If
                         : pick < 39 ? Return : End,
                         pick < 10 ? 0 : below(static_cast<int>(plain.size())), below(4)});
      }
    };
    for (int k = below(4); k > 0; --k) lines.push_back({Plain, 0, 0});
    body(2 + below(10));
    lines.push_back({End, 0, 0});
    // Subroutines define at most L0 to L2 while bodies may name L3 too, so some Calls and Jumps
    // lead to a label that has no Label line. Bodies can also define a label a second time.
    for (int f = 0, subroutines = below(4); f < subroutines; ++f) {
      lines.push_back({Label, 0, f});
      body(1 + below(8));
      lines.push_back({Return, 0, 0});
    }
    const int size = static_cast<int>(lines.size());
    std::string text;
    for (const Line& l : lines) {
      // All entries are built for every line, so `op` must be a valid index into `plain` even when
      // the line is not a Plain one. For an If, an odd op selects If Zero and an even one If
      // Negative.
      const char* const words[] = {plain[static_cast<std::size_t>(l.op)].text, "Label L", "Call L", "Jump L",
                                   l.op % 2 ? "If Zero L" : "If Negative L", "Return", "End"};
      text += words[l.kind];
      // The label becomes one digit, which holds only while labels stay below 10.
      if (l.kind == Label || l.kind == Call || l.kind == Jump || l.kind == If) text.push_back(static_cast<char>('0' + l.label));
      text.push_back('\n');
    }
    const Assembly a = assemble(text);
    ASSERT_TRUE(a.ok()) << text;
    const StackCheck check = checkStack(a);
    // These programs are small and hold only statements the checker can read, so giving up would
    // be a failure here. It would also leave the walks with nothing to compare.
    ASSERT_TRUE(check.complete) << text;
    // What the checker says of each line (line k + 1 is statement k).
    std::vector<bool> unreached(lines.size() + 2), tooShort(lines.size() + 2), noCall(lines.size() + 2);
    // Warnings are sorted by their message text into one flag per line. The local tooShort is that
    // set of flags and hides the message builder of the same name. A one-line warning has endLine
    // 0, hence the max when a range is marked. Remarks about labels that say nothing of
    // reachability are ignored, since no walk could contradict them.
    for (const Diagnostic& d : check.warnings) {
      if (d.message == m::kReturnWithoutCall) noCall[static_cast<std::size_t>(d.line)] = true;
      else if (d.message.find(str(m::kOnEveryWayNeeds)) != std::string::npos) tooShort[static_cast<std::size_t>(d.line)] = true;
      else if (d.message.starts_with(m::kUnreachable) || d.message.find(m::kNeverNamedUnreachable) != std::string::npos)
        for (int l = d.line; l <= std::max(d.line, d.endLine); ++l) unreached[static_cast<std::size_t>(l)] = true;
    }
    // The first Label with this number counts, and -1 means none exists. The walk depends on this
    // choice matching the assembler's when a label is defined twice.
    auto target = [&](int label) {
      for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].kind == Label && lines[k].label == label) return static_cast<int>(k);
      return -1;
    };
    for (int walk = 0; walk < 20; ++walk, ++walks) {
      int at = 0, depth = 0;
      std::vector<int> calls;
      // The step limit ends walks caught in loops such as a Jump to an earlier label. Leaving by
      // `at < size` is running off the end of the program.
      for (int steps = 0; steps < 200 && at < size; ++steps) {
        const Line& l = lines[static_cast<std::size_t>(at)];
        const int line = at + 1;
        ASSERT_FALSE(unreached[static_cast<std::size_t>(line)]) << text << "reached line " << line;
        // The comparison comes before the instruction changes anything, because the checker's
        // depths are those before the line. A known depth claims that all ways agree, so a single
        // walk that differs disproves it.
        const std::int64_t known = quorin::asmtext::depthBeforeLine(check, line);
        if (known >= 0) {
          ASSERT_EQ(known, depth) << text << "at line " << line;
          ++checkedDepths;
        }
        // A Label, Call, Jump, Return or End takes no value, so no walk can stop on one for lack
        // of values.
        const int needs = l.kind == Plain ? plain[static_cast<std::size_t>(l.op)].needs : l.kind == If ? 1 : 0;
        // The checks on both kinds of fault must precede the breaks below. A walk stops at the
        // very instruction that fails, and that is where the claim can be tested.
        if (tooShort[static_cast<std::size_t>(line)]) {
          ASSERT_LT(depth, needs) << text << "at line " << line;
          ++checkedFaults;
        }
        if (noCall[static_cast<std::size_t>(line)]) {
          ASSERT_TRUE(calls.empty()) << text << "at line " << line;
        }
        if (depth < needs) break;
        depth -= needs;
        // A Label and an If that is not taken simply go on to the next line, so neither has a
        // branch of its own below.
        int next = at + 1;
        if (l.kind == Plain) {
          depth += plain[static_cast<std::size_t>(l.op)].leaves;
        } else if (l.kind == Call || l.kind == Jump || (l.kind == If && below(2) == 0)) {
          next = target(l.label);
          if (next < 0) break;
          // The walk keeps return places on a separate stack, apart from the depth. Nested and
          // recursive calls therefore come back in the right order, and a Return with none left
          // ends the walk.
          if (l.kind == Call) calls.push_back(at + 1);
        } else if (l.kind == Return) {
          if (calls.empty()) break;
          next = calls.back();
          calls.pop_back();
        } else if (l.kind == End) {
          break;
        }
        at = next;
      }
    }
  }
  // The walks met known depths and certain faults often enough to mean something.
  EXPECT_GT(checkedDepths, walks);
  // Without these two lower bounds the test could pass by comparing nothing. With 3000 programs of
  // 20 walks there are 60000 walks, so more than 60000 depths and more than 3000 faults must have
  // been compared.
  EXPECT_GT(checkedFaults, walks / 20);
}

// The checker follows a large file whole, and gives up (saying nothing of
// the flow) on one whose code many subroutines share, rather than follow
// it once for each of them.
TEST(StackCheck, LargeFlowsEndInBoundedWork) {
  std::string calls, bodies, shared;
  // The caller pushes 1 value, calls and discards it, so each of the 400 calls starts at depth 1.
  // In `bodies` each subroutine has its own code; in `shared` each one jumps to the same long
  // tail.
  for (int f = 0; f < 400; ++f) {
    const std::string name = std::to_string(f);
    calls.append("Push 1\nCall f").append(name).append("\nDiscard\n");
    bodies.append("Label f").append(name).append("\nDup\nInfix Plus\nReturn\n");
    shared.append("Label f").append(name).append("\nJump common\n");
  }
  std::string common = "Label common\n";
  // This makes 4000 lines with no net effect. Followed once for each of the 400 subroutines, they
  // would come to 1.6 million steps.
  for (int k = 0; k < 2000; ++k) common += "Dup\nDiscard\n";
  common += "Return\n";

  const Assembly whole = assemble(calls + "End\n" + bodies);
  const StackCheck followed = checkStack(whole);
  EXPECT_TRUE(followed.complete);
  EXPECT_TRUE(followed.warnings.empty()) << describe(followed.warnings);
  // Each subroutine has a single caller, so every statement is reached at one depth and must be
  // listed.
  EXPECT_EQ(followed.depths.size(), whole.statements.size());

  const Assembly many = assemble(calls + "End\n" + shared + common + "Label spare\nEnd\n");
  const StackCheck givenUp = checkStack(many);
  EXPECT_FALSE(givenUp.complete);
  EXPECT_TRUE(givenUp.depths.empty());
  ASSERT_EQ(givenUp.warnings.size(), 1u) << describe(givenUp.warnings);
  // Finding a label that is never named needs no flow, so this warning survives giving up. It is
  // the plain form: whether the code behind the label can be reached is not known here.
  EXPECT_EQ(givenUp.warnings[0].message, neverNamed("spare"));
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The search includes subdirectories and its order is not specified, so callers must not depend on
// it. A missing directory throws and fails the test.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.path().extension() == ".qasm") out.push_back(e.path());
  return out;
}

// A bench program as bench/run assembles it, at a small size: its
// repeated blocks written out.
std::string benchProgram(const std::filesystem::path& file) {
  const std::filesystem::path root = QUORIN_SOURCE_DIR;
  // The quotes keep a path with spaces as one argument. N=10 keeps the expanded blocks small, so
  // the checker can follow them whole.
  const std::string command = "awk -v N=10 -f '" + (root / "bench/tools/expand.awk").string() + "' '" + file.string() + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  // fread may return less than a full buffer, so exactly `got` bytes are added, and 0 ends the
  // loop.
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  // pclose gives the exit status of the command. A failing awk script thus fails the test, where
  // otherwise an empty or cut program could pass as one without faults.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// The examples have nothing to say at all; the bench programs no stack
// fault (far-label jumps over filler code on purpose).
TEST(StackCheck, ExamplesAndBenchProgramsHaveNoStackFault) {
  const std::filesystem::path root = QUORIN_SOURCE_DIR;
  std::size_t checked = 0;
  for (const auto& file : filesIn(root / "examples")) {
    const Assembly a = assemble(readFile(file));
    const StackCheck as = checkStack(a);
    ASSERT_TRUE(a.ok()) << file;
    EXPECT_TRUE(as.complete) << file;
    EXPECT_TRUE(as.warnings.empty()) << file << "\n" << describe(as.warnings);
    ++checked;
  }
  for (const auto& file : filesIn(root / "bench")) {
    // The search also returns files from deeper directories. Only those lying directly in a
    // directory named bench are programs to be expanded and checked.
    if (file.parent_path().filename() != "bench") continue;
    const Assembly a = assemble(benchProgram(file));
    const StackCheck as = checkStack(a);
    ASSERT_TRUE(a.ok()) << file;
    EXPECT_TRUE(as.complete) << file;
    for (const Diagnostic& d : as.warnings)
      EXPECT_TRUE(d.unneeded) << file << ":" << d.line << ":" << d.column << ": " << d.message;
    ++checked;
  }
  // A wrong path or an empty directory would make the loops check nothing and still pass, so a
  // minimum number of programs is required.
  EXPECT_GE(checked, 20u);
}

// The end-to-end cases that run cleanly (status 0, nothing on standard
// error): no stack fault. Some keep code that no run reaches on purpose (to
// show it is never decoded), so unneeded text may be pointed out.
TEST(StackCheck, CleanEndToEndCasesHaveNoStackFault) {
  const std::filesystem::path root = QUORIN_SOURCE_DIR;
  std::size_t checked = 0;
  for (const auto& file : filesIn(root / "tests/e2e/cases")) {
    const std::string text = readFile(file);
    // Each pattern starts with a newline, so it matches only a whole header line after the first
    // line of the file. Cases with a `program` header are left out even if they end with status 0.
    if (text.find("\n#! status 0\n") == std::string::npos || text.find("\n#! stderr \"\"\n") == std::string::npos ||
        text.find("\n#! program ") != std::string::npos)
      continue;
    const Assembly a = assemble(text);
    const StackCheck as = checkStack(a);
    ASSERT_TRUE(a.ok()) << file;
    // Unlike the examples, these cases need not be followed completely: a case with tokens the
    // checker cannot read gives no warnings and passes.
    for (const Diagnostic& d : as.warnings)
      EXPECT_TRUE(d.unneeded) << file << ":" << d.line << ":" << d.column << ": " << d.message;
    ++checked;
  }
  EXPECT_GE(checked, 50u);
}

}  // namespace
