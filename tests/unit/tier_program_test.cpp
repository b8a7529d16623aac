// The compiling tier on whole programs, written as assembly text with
// labels: each runs twice in process, with the tier off and as this build
// runs it (compiled after kHotTransfers transfers, or on first execution
// in a QUORIN_TIER_FORCE build), and the two runs must agree on the bytes
// written and on how the run ended (End with the stack and the flat heap,
// or the failure's text). Each program loops past kHotTransfers, so that
// its hot code runs compiled, from a state the run loop made; a run that
// compiled nothing fails the check. Where the exit is the point, the end
// is asserted too.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "base/fatal.hpp"
#include "base/messages.hpp"
#include "console/output.hpp"
#include "front/tokeniser.hpp"
#include "tools/asm/assembler.hpp"
#include "vm/machine.hpp"
#include "vm/program.hpp"

namespace quorin {
namespace {

// What one run leaves to compare. Two runs must match in output and end; codeBytes is expected to
// differ, being 0 with the tier off and above 0 with it on.
struct Outcome {
  std::string output;
  std::string end;  // "End:", the stack and the flat heap; or the failure's text
  // Stays 0 when the state never got a tier, or when the run failed before there was a state to
  // ask.
  std::size_t codeBytes = 0;
};

// Standard output goes to a file of its own while a program runs.
class CapturedOutput {
 public:
  // The initialisers duplicate the real standard output before the body points STDOUT_FILENO at
  // the in-memory file; in the other order saved_ would name the file, and the destructor could
  // not bring the real output back.
  CapturedOutput() : saved_(::dup(STDOUT_FILENO)), file_(::memfd_create("tier-program-out", 0)) {
    // Text that stdio already holds, such as the test runner's progress lines, must reach the real
    // output now; flushed after the dup2 it would land in the program's captured bytes.
    std::fflush(stdout);
    // The tests run left to right, so dup2 is tried only with two valid descriptors. Going on
    // after a failure would mix the program's output with the test's own, so the process stops.
    if (saved_ < 0 || file_ < 0 || ::dup2(file_, STDOUT_FILENO) < 0) std::abort();
  }
  // The object owns two descriptors and the redirection itself; a copy would close both twice and
  // restore standard output while the other still captures.
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  // Restoring comes before the closes, because saved_ is the descriptor through which this object
  // can still reach the real output. Text not collected by take() before this point is lost with
  // the file.
  ~CapturedOutput() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(file_);
  }
  // Returns everything written since construction. It reads from offset 0 without moving the
  // file's position, so later writes go on at the end and a second call would return the earlier
  // bytes again.
  std::string take() {
    // The size is taken from the file, so output still buffered in the process has to be written
    // out first or it would be missing from the result.
    flushOutQuietly();
    const off_t size = ::lseek(file_, 0, SEEK_END);
    // An empty file gives an empty string and skips the read below; so does a failed lseek, whose
    // -1 must not be turned into a huge unsigned length.
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0 && ::pread(file_, out.data(), out.size(), 0) != size) std::abort();
    return out;
  }

 private:
  // Duplicate of the standard output that was in place at construction; owned here.
  int saved_;
  // Anonymous file in memory that receives the program's output; it has no path on disk, so
  // concurrent test processes cannot collide over it.
  int file_;
};

// A boxed value is shown without its number, so comparing two ends compares where boxed values
// stand, not how large they are. A program that cares about the number must write it out, which
// puts it in the compared output.
std::string valueText(const Value& v) { return v.isSmall() ? std::to_string(v.smallValue()) : "boxed"; }

// Runs the source once from scratch: tokeniser, program and state are built anew, so nothing
// decoded or compiled in one run can help the next. The inner try handles failures while running,
// with the state still alive to be asked for its code size; the outer one handles failures before
// that, in decoding the first instruction or making the state.
Outcome runProgram(const std::string& source, tier::Mode mode) {
  Outcome o;
  // Declared before the program and the state so that it is destroyed after them: whatever they
  // might write while going away does not reach the test's own output.
  CapturedOutput captured;
  Program program(std::make_unique<Tokeniser>(source));
  try {
    program.decodeAt(0);
    VMState state(program);
    // Must be set before vm() starts, since the whole run is meant to go by this one mode.
    state.tierMode = mode;
    try {
      vm(state);
      // Reached only when vm() returns instead of throwing, so this prefix tells a normal end from
      // a failure; the tests below look for it.
      o.end = "End:";
      // Bottom of the stack first: entries 4 and 7, with 7 on top, give "End: 4 7".
      for (const Value* v = state.valstack.base(); v != state.valstack.top(); ++v) o.end.append(1, ' ').append(valueText(*v));
      const Heap::Flat heap = state.memory.flat();
      // The length is part of the text, so two runs whose readable cells agree but whose heap
      // lengths differ do not pass as equal.
      o.end.append(" | heap ").append(state.memory.lengthText()).append(1, ':');
      for (std::uint64_t a = 0; a < heap.readable; ++a) o.end.append(1, ' ').append(valueText(heap.cells[a]));
    } catch (const FatalError& e) {
      // Assigned, not appended: a failure replaces any part of the "End:" text already built.
      o.end = renderFatal(e);
    }
    // Asked after a failure as well as after a normal end, because the failing programs must also
    // prove that they ran compiled code. It has to happen here, since the state is gone once the
    // outer try is left.
    if (state.tier != nullptr) o.codeBytes = state.tier->codeBytes();
  } catch (const FatalError& e) {
    o.end = renderFatal(e);
  }
  // Collected on every path that gets here, so what a program wrote before it failed is compared
  // too.
  o.output = captured.take();
  return o;
}

// The programs below write several instructions to a line; the
// assembler takes one a line. `#` starts a comment.
std::string oneALine(const std::string& text) {
  std::istringstream lines(text);
  std::string out, line;
  while (std::getline(lines, line)) {
    // The comment is cut off before the line is split, or its words would be taken for
    // instructions. Without a `#`, find gives npos and substr keeps the whole line.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    while (words >> word) {
      int more = 0;  // the words of its arguments
      // Words not listed here or below take no argument. An instruction with an argument that a
      // new program uses must be added, or its argument would be put on a line of its own as if it
      // were an instruction.
      if (word == "Push" || word == "Label" || word == "Call" || word == "Jump" || word == "Infix") more = 1;
      // The test and the label: "Dup If Zero next Discard" becomes the three lines "Dup", "If Zero
      // next" and "Discard".
      if (word == "If") more = 2;
      // Arguments are looked for on the same source line only; if the line ends early, the
      // instruction goes out with those it has and is left to the assembler to judge.
      for (std::string arg; more > 0 && words >> arg; --more) word.append(1, ' ').append(arg);
      out.append(word).append(1, '\n');
    }
  }
  return out;
}

std::string assembled(const std::string& text) {
  const asmtext::Assembly a = asmtext::assemble(oneALine(text));
  // A function that returns a value cannot use ASSERT_TRUE, so a text that does not assemble is
  // reported here and the caller still goes on with whatever program came back.
  EXPECT_TRUE(a.ok()) << text;
  return a.program;
}

// Runs `text` with the tier off and on; returns the tier's outcome once
// both agree and the tier compiled code.
Outcome expectSameAsRunLoop(const std::string& name, const std::string& text) {
  // Assembled once and handed to both runs, so a difference between them can only come from how
  // they were run.
  const std::string source = assembled(text);
  const Outcome off = runProgram(source, tier::Mode::Off);
#if defined(QUORIN_TIER_FORCE)
  const Outcome on = runProgram(source, tier::Mode::Force);
#else
  const Outcome on = runProgram(source, tier::Mode::Auto);
#endif
  // The reference run must be the run loop's alone; compiled code in it would mean comparing the
  // tier with itself.
  EXPECT_EQ(off.codeBytes, 0u) << name;
  // Without this check a program too short to get hot would agree trivially and test nothing.
  EXPECT_GT(on.codeBytes, 0u) << name << ": the tier compiled nothing";
  EXPECT_EQ(on.output, off.output) << name;
  EXPECT_EQ(on.end, off.end) << name;
  // Returned even when a check above failed, as EXPECT does not stop the function; callers add
  // their own checks on the end and the output.
  return on;
}

// One row of a table of programs. The name appears in failure messages, so it should say which
// fact or pattern the program leans on; the text goes through oneALine and may hold several
// instructions a line.
struct ProgramCase {
  const char* name;
  const char* text;
};

// Programs whose hot loops lean on one fact or pattern each; the comment of
// each says which.
const ProgramCase kPrograms[] = {
    {"a counter's range covers its loads at the counter plus a constant",
     R"(
      Push 0 Push 0 Store             # cell 0: the sum
      Push 0
    Label fill                        # cell 100 + i holds 3i
      Dup Dup Push 100 Infix Plus Swap Push 3 Infix Times Store
      Push 1 Infix Plus Dup Push 7000 Infix Minus If Negative fill
      Discard Push 0
    Label sum                         # adds cells 100 + i and 101 + i
      Dup Push 100 Infix Plus Retrieve Push 0 Retrieve Infix Plus Push 0 Swap Store
      Dup Push 101 Infix Plus Retrieve Push 0 Retrieve Infix Plus Push 0 Swap Store
      Push 1 Infix Plus Dup Push 6999 Infix Minus If Negative sum
      Push 0 Retrieve OutputNum End
    )"},
    {"constant cells held in registers from pass to pass",
     R"(
      Push 1 Push 1 Store Push 2 Push 0 Store
    Label loop                        # cell 1 takes cell 1 + cell 2, cell 2 steps by 7
      Push 1 Push 1 Retrieve Push 2 Retrieve Infix Plus Push 1000003 Infix Modulo Store
      Push 2 Push 2 Retrieve Push 7 Infix Plus Store
      Push 2 Retrieve Push 60000 Infix Minus If Negative loop
      Push 1 Retrieve OutputNum End
    )"},
    {"calls in a loop: frames, return points and side entries",
     R"(
      Push 0 Push 0 Store
      Push 0
    Label loop
      Dup Call square Push 0 Retrieve Infix Plus Push 0 Swap Store
      Push 1 Infix Plus Dup Push 8000 Infix Minus If Negative loop
      Discard Push 0 Retrieve OutputNum End
    Label square
      Dup Infix Times Push 17 Infix Modulo Return
    )"},
    {"division and remainder by constants, powers of two and not",
     R"(
      Push 0 Push 0 Store Push 1 Push 0 Store Push 2 Push 0 Store
      Push -9000
    Label loop                        # cell 0 sums x/7, x mod -7, x/8 and x mod 3
      Dup Push 7 Infix Divide Push 0 Retrieve Infix Plus Push 0 Swap Store
      Dup Push -7 Infix Modulo Push 0 Retrieve Infix Plus Push 0 Swap Store
      Dup Push 8 Infix Divide Push 0 Retrieve Infix Plus Push 0 Swap Store
      Dup Push 3 Infix Modulo Push 0 Retrieve Infix Plus Push 0 Swap Store
      Dup Push 3 Infix Modulo If Zero three
    Label after_three
      Dup Push 16 Infix Modulo If Zero sixteen
    Label on
      Push 1 Infix Plus Dup Push 9000 Infix Minus If Negative loop
      Discard Push 0 Retrieve OutputNum Push 32 OutputChar Push 1 Retrieve OutputNum
      Push 32 OutputChar Push 2 Retrieve OutputNum End
    Label sixteen                     # cell 1 counts the multiples of 16
      Push 1 Push 1 Retrieve Push 1 Infix Plus Store Jump on
    Label three                       # cell 2 the multiples of 3
      Push 2 Push 2 Retrieve Push 1 Infix Plus Store Jump after_three
    )"},
    {"a sum that leaves the small range exits at its Plus, and boxed values at their first use",
     R"(
      Push 0 Push 0 Store
      Push 1
    Label loop                        # x = 2x + 1, past 2^62 every 70 passes
      Dup Infix Plus Push 1 Infix Plus
      Push 0 Retrieve Push 1 Infix Plus Push 0 Swap Store
      Push 0 Retrieve Push 70 Infix Modulo If Zero reset
    Label on
      Push 0 Retrieve Push 20000 Infix Minus If Negative loop
      Push 1000 Infix Modulo OutputNum End
    Label reset                       # x mod 1000 written, x back to 1
      Push 1000 Infix Modulo OutputNum Push 32 OutputChar Push 1 Jump on
    )"},
    {"stores past the flat array's end exit and come back",
     R"(
      Push 0
    Label loop                        # cell 37i + 100 holds i
      Dup Dup Push 37 Infix Times Push 100 Infix Plus Swap Store
      Push 1 Infix Plus Dup Push 9000 Infix Minus If Negative loop
      Push 137 Retrieve OutputNum Push 32 OutputChar Push 332952 Retrieve OutputNum End
    )"},
    {"an insertion sort: loads and stores at a cell plus a constant, compares as branches",
     R"(
      Push 0
    Label fill                        # cell 10 + i holds 7919i mod 1009
      Dup Dup Push 10 Infix Plus Swap Push 7919 Infix Times Push 1009 Infix Modulo Store
      Push 1 Infix Plus Dup Push 300 Infix Minus If Negative fill
      Discard Push 1 Jump start       # i on the stack, j in cell 0
    Label inner
      Push 0 Retrieve If Zero next
      Push 0 Retrieve Push 10 Infix Plus Retrieve
      Push 0 Retrieve Push 9 Infix Plus Retrieve
      Infix Minus If Negative exchange
      Jump next
    Label exchange
      Push 0 Retrieve Push 9 Infix Plus Push 0 Retrieve Push 10 Infix Plus Retrieve
      Push 0 Retrieve Push 10 Infix Plus Push 0 Retrieve Push 9 Infix Plus Retrieve
      Store Store
      Push 0 Push 0 Retrieve Push 1 Infix Minus Store
      Jump inner
    Label next
      Push 1 Infix Plus Dup Push 300 Infix Minus If Negative start
      Discard Push 10
    Label show
      Dup Retrieve OutputNum Push 32 OutputChar Push 37 Infix Plus Dup Push 310 Infix Minus If Negative show
      End
    Label start
      Dup Push 0 Swap Store Jump inner
    )"},
    {"an array shifted along by one cell, from the top down",
     R"(
      Push 0
    Label fill                        # cell i holds i + 2
      Dup Dup Push 2 Infix Plus Store Push 1 Infix Plus Dup Push 100 Infix Minus If Negative fill
      Discard Push 0
    Label pass
      Push 98
    Label shift                       # cell k + 1 takes cell k
      Dup Push 0 Infix Plus Dup Retrieve Swap Push 1 Infix Plus Swap Store
      Push 1 Infix Minus Dup Push 1 Infix Plus If Zero shifted
      Jump shift
    Label shifted
      Discard Push 1 Infix Plus Dup Push 70 Infix Minus If Negative pass
      Discard Push 0 Retrieve OutputNum Push 99 Retrieve OutputNum Push 50 Retrieve OutputNum End
    )"},
    {"nested loops: an inner loop's way out goes back to the outer head",
     R"(
      Push 0 Push 0 Store Push 1 Push 0 Store
      Push 0
    Label outer
      Push 0
    Label inner
      Push 0 Push 0 Retrieve Push 1 Infix Plus Store
      Push 1 Push 1 Retrieve Push 0 Retrieve Infix Plus Push 65521 Infix Modulo Store
      Push 1 Infix Plus Dup Push 90 Infix Minus If Negative inner
      Discard Push 1 Infix Plus Dup Push 90 Infix Minus If Negative outer
      Discard Push 0 Retrieve OutputNum Push 1 Retrieve OutputNum End
    )"},
    {"characters written from a loop, the codes bounded by a remainder",
     R"(
      Push 0
    Label loop
      Dup Push 26 Infix Modulo Push 97 Infix Plus OutputChar
      Push 1 Infix Plus Dup Push 6000 Infix Minus If Negative loop
      End
    )"},
};

// Only agreement is asked here, and the returned outcome is dropped. When one differs, the right
// output can be worked by hand: the stores past the flat array's end write "1 8996", as cell 137
// is 37 * 1 + 100 and cell 332952 is 37 * 8996 + 100.
TEST(TierPrograms, AgreeWithTheRunLoop) {
  for (const ProgramCase& c : kPrograms) expectSameAsRunLoop(c.name, c.text);
}

// The run loop goes back into compiled code, after each time it left it,
// with one of the facts that the block it enters takes at its start false:
// compiled code must find it on the way in (or where it matters) and hand
// the run back, so that the two runs agree.
TEST(TierPrograms, TheRunLoopComesBackWithWhatABlockTakesFalse) {
  // The program goes through its loop in four rounds, numbered in cell 1. The first counts from 0
  // to 5999 and makes the loop hot. Each later round jumps back in with one fact false: a counter
  // of 2^62, which makes a single pass because it is already past 6000; then 2^62 in cell 0; then
  // a held heap. The last two start at 5990, so they make ten passes. With cell 1 at 5 no test
  // holds, and the held retrieval is written: 5, the value cell 0 had when it was made.
  const ProgramCase cases[] = {
      {"the side entry of a loop that a return point's frame takes",
       R"(
        Push 0 Push 0 Store Push 1 Push 1 Store   # cell 0: the sum; cell 1: the round
        Push 0
      Label loop                        # the region's entry; the return point's frame takes it
        Dup Push 3 Infix Times Push 0 Retrieve Infix Plus Push 0 Swap Store
        Dup Call square Push 0 Retrieve Infix Plus Push 0 Swap Store
        Push 1 Infix Plus Dup Push 6000 Infix Minus If Negative loop
        Discard Push 0 Retrieve OutputNum Push 32 OutputChar   # back to the run loop
        Push 1 Push 1 Retrieve Push 1 Infix Plus Store
        Push 1 Retrieve Push 2 Infix Minus If Zero counter
        Push 1 Retrieve Push 3 Infix Minus If Zero cell
        Push 1 Retrieve Push 4 Infix Minus If Zero held
        OutputNum End                   # the held retrieval: cell 0 as it was
      Label counter                     # a boxed counter
        Push 4611686018427387904 Jump loop
      Label cell                        # a boxed value in the cell the loop holds
        Push 0 Push 4611686018427387904 Store Push 5990 Jump loop
      Label held                        # the heap held by a retrieval at a pending address
        Push 0 Push 5 Store
        Push 9 Push 2                   # cell 9: 2^32768 less itself, pending
        Dup Infix Times Dup Infix Times Dup Infix Times Dup Infix Times Dup Infix Times
        Dup Infix Times Dup Infix Times Dup Infix Times Dup Infix Times Dup Infix Times
        Dup Infix Times Dup Infix Times Dup Infix Times Dup Infix Times Dup Infix Times
        Dup Infix Minus Store
        Push 9 Retrieve Retrieve Push 5990 Jump loop
      Label square
        Dup Infix Times Push 17 Infix Modulo Return
      )"},
  };
  for (const ProgramCase& c : cases) {
    // Every round ran, to the End.
    const Outcome on = expectSameAsRunLoop(c.name, c.text);
    // Agreement alone would also hold if both runs failed alike in an early round, leaving the
    // later ones untried; a failed run has the failure's text in place of this prefix.
    EXPECT_EQ(on.end.substr(0, 4), "End:") << c.name << ": " << on.end;
  }
}

// The exit is the point: the run that leaves compiled code fails as the
// run loop does, at the instruction that fails, after everything written.
TEST(TierPrograms, AFailureAfterCompiledPassesIsTheRunLoops) {
  // Each counter reaches its failing value only after thousands of passes. The division fails at n
  // = 1, on pass 6000; the negative address is 6400 - 6401 = -1; the load one past the end is at
  // 6001, since storing cell 6000 makes 6001 cells readable; and the last program enters its loop
  // again at 7000, past those same 6001 cells.
  const struct {
    const char* name;
    const char* text;
    // A string rather than a pointer, because the first case joins a message and an instruction's
    // name at run time.
    std::string failure;  // what the failure's text holds
  } cases[] = {
      {"a Swap that finds one entry after 6000 passes",
       R"(
        Push 0
      Label loop
        Push 1 Infix Plus Dup Push 6000 Infix Minus If Negative loop
        Discard Push 120 OutputChar Push 1 Swap End
      )",
       std::string(msg::kCantDo) + "Swap"},
      {"a division by zero that the loop's counter reaches",
       R"(
        Push 120 OutputChar Push 6000
      Label loop                      # 100000 / (n - 1), tested, for n from 6000 down
        Dup Push 1 Infix Minus Push 100000 Swap Infix Divide If Negative never
        Push 1 Infix Minus Jump loop
      Label never
        End
      )",
       std::string(msg::kDivideByZero)},
      {"a Retrieve at a negative address that the counter reaches",
       R"(
        Push 7000 Push 0 Store Push 120 OutputChar Push 0
      Label loop                      # cell 6400 - n, tested, for n from 0 up
        Dup Push 6400 Swap Infix Minus Retrieve If Negative never
        Push 1 Infix Plus Jump loop
      Label never
        End
      )",
       std::string(msg::kNegativeIndex.words)},
      {"a load at the counter's last value, one past the readable length",
       R"(
        Push 6000 Push 0 Store Push 120 OutputChar Push 0
      Label loop                      # cell n, tested, for n from 0 to 6001
        Dup Retrieve If Negative never
        Push 1 Infix Plus Dup Push 6002 Infix Minus If Negative loop
      Label never
        End
      )",
       std::string(msg::kIndexTooLarge.words)},
      {"a constant cell one past those a loop made readable, read as it ends",
       R"(
        Push 5 Push 1 Store Push 120 OutputChar Push 0
      Label loop                      # cell 5 read and written on every pass
        Push 5 Push 5 Retrieve Push 1 Infix Plus Store
        Push 1 Infix Plus Dup Push 6000 Infix Minus If Zero last
        Jump loop
      Label last
        Push 6 Retrieve OutputNum End
      )",
       std::string(msg::kIndexTooLarge.words)},
      {"the run loop going into a counted loop with its counter past the loop's range",
       R"(
        Push 6000 Push 0 Store Push 0
      Label loop                      # cell n, tested, for n from 0 to 5999
        Dup Retrieve If Negative never
        Push 1 Infix Plus Dup Push 6000 Infix Minus If Negative loop
        Push 120 OutputChar Push 7000 Dup OutputNum Jump loop
      Label never
        End
      )",
       std::string(msg::kIndexTooLarge.words)},
  };
  for (const auto& c : cases) {
    const Outcome on = expectSameAsRunLoop(c.name, c.text);
    // Looks for the message anywhere in the text, so wording around it is not fixed here; that the
    // whole text is the run loop's was checked by the comparison above.
    EXPECT_NE(on.end.find(c.failure), std::string::npos) << c.name << ": " << on.end;
    // Every program in the table writes character 120, "x", before it fails, so this shows that
    // earlier output survives the failure. With no output at all, substr gives an empty string and
    // the check fails cleanly.
    EXPECT_EQ(on.output.substr(0, 1), "x") << c.name;
  }
}

}  // namespace
}  // namespace quorin
