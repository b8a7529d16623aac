/*
 * Holds the debugger's fixed texts, limits, exit statuses and command names as compile-time
 * constants, with two operators that join them into messages. Many texts are fragments: a space,
 * comma, open bracket or newline at an end matters, because the code that joins them supplies the
 * number, name or closing mark in between. The inner msg namespace pulls in quorin::msg, so msg::
 * written inside quorin::debugger reaches both sets, and a constant declared here hides a base one
 * of the same name. Some limits are spelt out again inside the texts and have to be changed in
 * both places.
 */
#pragma once
// Every text that quorin-debug shows a user. The machine's own messages
// (the framed failures) come from base/messages.hpp, which this namespace
// also sees.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/messages.hpp"
#include "tools/asm/asm_messages.hpp"

namespace quorin::debugger {

// Texts are built from these constants and strings alike.
inline std::string operator+(std::string a, std::string_view b) { return a.append(b); }
// Covers a text that begins with a constant, as the overload above covers one that begins with a
// string. Two string_views match neither, since a string is not made from a view implicitly: one
// side has to be a std::string already. Both are found by ordinary lookup from inside
// quorin::debugger, not through their arguments, whose types belong to std.
inline std::string operator+(std::string_view a, const std::string& b) { return std::string(a).append(b); }

// Exit statuses of the debugger's own, beside the program's 0, 1 and 252.
inline constexpr int kStatusUsage = 2;    // a bad command line, an unreadable file
// Differs from 0, 1 and 2, so a script can tell a run cut off by --limit from one that ended,
// failed or could not begin.
inline constexpr int kStatusStopped = 3;  // the run was stopped before it ended (the trace's limit)
inline constexpr int kInterruptStatus = 252;  // quorin's, after the interrupt

// How much the listings show.
inline constexpr std::uint32_t kListBefore = 5;
inline constexpr std::uint32_t kListAfter = 5;
inline constexpr std::size_t kTraceEntries = 3;
inline constexpr std::size_t kReportEntries = 5;
inline constexpr std::uint64_t kHeapShown = 16;
inline constexpr std::uint64_t kHeapMostShown = 1000;
// Going back makes the run again: at most this many steps of it.
inline constexpr std::uint64_t kMostReplayed = 500'000'000;
// The most of an assembly file that is read to show its lines.
inline constexpr std::size_t kSourceMost = std::size_t{16} << 20;
// The most of an assembly line that a view shows, and what follows it then.
inline constexpr std::size_t kSourceLineShown = 200;
// The longest command line read; a longer one is skipped with a message.
inline constexpr std::size_t kCommandLineMost = 4096;

// The words that begin a line of quorin-asm text beside the instructions'
// own names.
inline constexpr std::string_view kAsmOwnWords[] = {"raw", "bytes", "print"};

// The commands, with their short names.
struct CommandName {
  std::string_view name;
  // Empty when the command has no short name. An empty word equals an empty alias, so a lookup has
  // to rule out empty input before comparing.
  std::string_view alias;
};
// An alias is a word of its own, not a shortest prefix: s means step although start and stack
// begin with s too, and c means continue although calls does. No name or alias occurs twice; a
// second use would make one word mean two commands. kHelp lists the same commands by hand, so a
// change here needs one there.
inline constexpr CommandName kCommands[] = {
    {"run", "r"},   {"start", ""},  {"continue", "c"}, {"step", "s"},     {"next", "n"},
    {"finish", ""}, {"break", "b"}, {"delete", "d"},   {"watch", ""},     {"stack", ""},
    {"heap", ""},   {"calls", "bt"}, {"where", ""},    {"list", "l"},     {"info", "i"},
    {"help", "h"},  {"quit", "q"},
    {"reverse-step", "rs"}, {"reverse-next", "rn"}, {"reverse-continue", "rc"}, {"last-write", ""},
    {"print", "p"}, {"display", ""}, {"undisplay", ""}, {"trace", ""},
};

namespace msg {
using namespace quorin::msg;

// Bare, with no colon or space. Several texts below spell the name out themselves, such as
// kUsageLine, kStartHint and kCannotWriteTrace, so changing this constant alone leaves them as
// they are.
inline constexpr std::string_view kName = "quorin-debug";
// The interrupt line of a run in batch or trace mode is the interpreter's.
inline constexpr std::string_view kInterpreterName = "quorin";

// The second line is indented by 20 columns, the width of "usage: quorin-debug ", so that the
// options line up. An option added here needs its entry in kOptionsHelp too.
inline constexpr std::string_view kUsageLine =
    "usage: quorin-debug [-x COMMANDS] [-i INPUT] [--batch [--report FILE]] [--trace[=FILE] [--limit N]]\n"
    "                    [-m MAP | --map=MAP | --no-map] PROGRAM\n";
inline constexpr std::string_view kTryDashHelp = "Try 'quorin-debug --help' for more.\n";
inline constexpr std::string_view kOptionsHelp =
    "Runs a quorin program as quorin does (the same output, failures and exit status)\n"
    "and shows where and why it fails; stops it between instructions to look at it.\n"
    "\n"
    "  PROGRAM             the program file\n"
    "  -x, --commands FILE read the debugger's commands from FILE, not the terminal\n"
    "  -i, --input FILE    the program's standard input from FILE\n"
    "  --batch             run through without commands; after a failure, the\n"
    "                      report on where it failed follows quorin's message\n"
    "  --report FILE       write that report to FILE instead of standard error\n"
    "  --trace[=FILE]      run through, writing each instruction performed to\n"
    "                      standard error (or FILE)\n"
    "  --limit N           stop the traced run after N instructions (status 3)\n"
    "  -m, --map[=]MAP     the source map (default: PROGRAM.map when present)\n"
    "  --no-map            read no source map\n"
    "  -h, --help          show this help\n"
    "  --version           show the version\n"
    "\n"
    "Commands are read from the terminal (or -x FILE), never from standard input,\n"
    "which stays the program's. Type 'help' at the (qdb) prompt. See quorin-debug(1).\n";
inline constexpr std::string_view kNeedsValue = ": needs a value\n";
inline constexpr std::string_view kUnknownOption = ": unknown option\n";
inline constexpr std::string_view kOneProgram = "give exactly one PROGRAM\n";
inline constexpr std::string_view kBadLimit = "--limit needs a positive number\n";
inline constexpr std::string_view kModesClash = "--batch, --trace and -x exclude each other\n";
inline constexpr std::string_view kCannotOpen = "cannot open ";
inline constexpr std::string_view kInputGoesOn = " (the input goes on where the last run left it)\n";
inline constexpr std::string_view kNoTerminal =
    "no terminal to read commands from: give -x FILE, --batch or --trace\n";
inline constexpr std::string_view kHintAssembly =
    "hint: the program file looks like quorin-asm text, not a program (line ";
inline constexpr std::string_view kHintAssemblyEnd =
    " begins with an instruction's name): assemble it first, quorin-asm -o PROGRAM.qr FILE\n";
inline constexpr std::string_view kStartHint = "quorin-debug: ";
inline constexpr std::string_view kHintMap =
    "hint: no source map: quorin-asm -m -o PROGRAM FILE writes one beside the program (PROGRAM.map),\n"
    "      and the report then gives the assembly lines and the labels' names\n";
inline constexpr std::string_view kLimitNeedsTrace = "--limit needs --trace (it bounds the traced run)\n";
inline constexpr std::string_view kIsOutput = asmtext::msg::kRefusedAsOutput;
inline constexpr std::string_view kTheProgram = "program file";
inline constexpr std::string_view kTheInput = "program's input file";
inline constexpr std::string_view kTheCommands = "command file";
inline constexpr std::string_view kTheMap = "source map";
inline constexpr std::string_view kCannotWriteTrace = "quorin-debug: cannot write the trace to ";
inline constexpr std::string_view kCannotWriteReport = "quorin-debug: cannot write the report to ";
inline constexpr std::string_view kCannotReadCommands = "quorin-debug: cannot read the commands from ";
inline constexpr std::string_view kStandardError = "standard error";
// The 4096 is kCommandLineMost written out; a change to that limit has to be made here as well.
inline constexpr std::string_view kLineTooLong = "a command line is at most 4096 bytes: this one was skipped\n";
inline constexpr std::string_view kCommandsInterrupted = "quorin-debug: interrupted while reading the commands\n";

// The session.
inline constexpr std::string_view kPrompt = "(qdb) ";
// Two endings fit after the unknown word: kTryHelp, or kDidYouMeanCommand with a name and
// kTryHelpAfter, as in "unknown command: stpe; did you mean step? (try help)". Either one brings
// the newline, so just one of them belongs after the word.
inline constexpr std::string_view kUnknownCommand = "unknown command: ";
inline constexpr std::string_view kTryHelp = " (try help)\n";
inline constexpr std::string_view kDidYouMeanCommand = "; did you mean ";
inline constexpr std::string_view kTryHelpAfter = "? (try help)\n";
inline constexpr std::string_view kAmbiguousCommand = "ambiguous command: ";
inline constexpr std::string_view kCouldBe = " could be ";
inline constexpr std::string_view kNotRunning = "The program is not being run (run or start begins it).\n";
inline constexpr std::string_view kNoMachine = "No run has begun yet (run or start begins one).\n";
// A position goes between this and kStatusZero, and between kFailedAt and kStatusOne: "The program
// failed at position 7 (status 1)." The status texts close both the sentence and the line.
inline constexpr std::string_view kEndedAt = "The program performed End at position ";
inline constexpr std::string_view kFailedAt = "The program failed at position ";
inline constexpr std::string_view kStatusZero = " (status 0).\n";
inline constexpr std::string_view kStatusOne = " (status 1).\n";
inline constexpr std::string_view kInterruptedStop = "Interrupted, ";
inline constexpr std::string_view kInterruptedWaiting = "Interrupted while the program waits for input, ";
inline constexpr std::string_view kInterruptedEnding =
    "quorin-debug: interrupted three times before the run could stop: ending\n";
inline constexpr std::string_view kBadCount = "not a count: ";
inline constexpr std::string_view kFinishOutermost = "finish: no call is in progress.\n";
inline constexpr std::string_view kBreakUsage =
    "break POSITION | LABEL | FILE:LINE   (a label: its name, L12, or \"exact\")\n";
inline constexpr std::string_view kWatchUsage = "watch ADDRESS   (a heap cell's address, 0 or more)\n";
// The bound is 2^62 - 1, the largest signed number of 63 bits, the same width that kExprTooLarge
// names. FROM may equal TO.
inline constexpr std::string_view kHeapUsage = "heap [FROM [TO]]   (addresses from 0 to 4611686018427387903, FROM <= TO)\n";
inline constexpr std::string_view kBreakpointWord = "Breakpoint ";
inline constexpr std::string_view kWatchWord = "Watch ";
inline constexpr std::string_view kAt = " at ";
// Joined with the next three pieces: "Watch 2: heap cell 5 changed from 0 to 7, by ...". The old
// value comes first; what made the change, and the newline, follow kWatchBy.
inline constexpr std::string_view kWatchCell = ": heap cell ";
inline constexpr std::string_view kWatchChanged = " changed from ";
inline constexpr std::string_view kWatchTo = " to ";
inline constexpr std::string_view kWatchBy = ", by ";
inline constexpr std::string_view kDeleted = "Deleted ";
inline constexpr std::string_view kDeletedAll = "Deleted every breakpoint and watch.\n";
inline constexpr std::string_view kNoSuchBreakpoint = "no breakpoint or watch numbered ";
inline constexpr std::string_view kNoBreakpoints = "No breakpoints or watches.\n";
inline constexpr std::string_view kNoSuchPosition = "no position ";
// The count itself is a position: with 31 instructions the positions run from 0 to 31, and 31 is
// the one that kPastTheEnd describes. The bracket is still open after the count.
inline constexpr std::string_view kPositionsAre = " (the program's positions are 0 to its count, ";
inline constexpr std::string_view kNoMapForLine = "an assembly line needs the program's source map (quorin-asm -m)";
inline constexpr std::string_view kNoCodeAtLine = "no instruction comes from ";
inline constexpr std::string_view kNoSuchLabel = "no label is named ";
// kNoSuchLabel speaks of a name that belongs to no label; this one speaks of a label that no Label
// instruction defines, which therefore has no position to stop at.
inline constexpr std::string_view kLabelUndefined = "no Label defines ";
inline constexpr std::string_view kPosition = "position ";
inline constexpr std::string_view kAtAsm = "  at ";
inline constexpr std::string_view kPastTheEnd = " (past the last instruction)";
inline constexpr std::string_view kNoInstructions = "The program has no instructions.\n";
inline constexpr std::string_view kValueStack = "value stack: ";
// Singular for a count of 1, plural for the others, 0 included: "value stack: 1 entry", "value
// stack: 3 entries". kValue and kValues are the same kind of pair for the report.
inline constexpr std::string_view kEntry = "entry";
inline constexpr std::string_view kEntries = "entries";
inline constexpr std::string_view kBottomToTop = ", bottom to top:\n";
inline constexpr std::string_view kTopMark = "  <- top";
inline constexpr std::string_view kMoreBelow = "  ... and more below: ";
inline constexpr std::string_view kNoCalls = "calls in progress: none\n";
inline constexpr std::string_view kCallsHeader = "calls in progress, innermost first:\n";
inline constexpr std::string_view kIn = " in ";
inline constexpr std::string_view kCalledAt = ", called at position ";
inline constexpr std::string_view kOutermost = " in the outermost code\n";
inline constexpr std::string_view kHeapEmpty = "heap: no cell stored\n";
// The number between this and kHeapLengthEnd is one past the highest readable address: "cells 0 to
// below 4 readable" means addresses 0, 1, 2 and 3.
inline constexpr std::string_view kHeapLength = "heap: cells 0 to below ";
inline constexpr std::string_view kHeapLengthEnd = " readable\n";
inline constexpr std::string_view kHeapMore = "  ... (heap FROM TO shows more)\n";
inline constexpr std::string_view kNotStoredShort = "not stored";
inline constexpr std::string_view kNotStored = "not stored (reading it fails: index too large)";
inline constexpr std::string_view kTraceLimit = "quorin-debug: the trace stops at its limit of ";
inline constexpr std::string_view kTraceLimitBefore = " instructions, before position ";

// Values.
inline constexpr std::string_view kDigits = " digits";
inline constexpr std::string_view kNumberOfBits = "a number of ";
inline constexpr std::string_view kBits = " bits";
// Opens a quotation that kWouldFailEnd closes, with the failure's message between them. The value
// is described, not used: its failure is raised when a program needs it, and showing it must not
// count as needing it.
inline constexpr std::string_view kWouldFail = "failed (raises \"";
inline constexpr std::string_view kWouldFailEnd = "\" when needed)";
// Leaves its bracket open for what the value waits on, such as kPendingRetrieve with an address,
// or kPendingLine; the closing bracket has to be added. kPendingDeeper is complete in itself, for
// nesting that is not spelt out.
inline constexpr std::string_view kPendingOpen = "pending (";
inline constexpr std::string_view kPendingRetrieve = "Retrieve at ";
inline constexpr std::string_view kPendingLine = "the number of a ReadNum line";
inline constexpr std::string_view kPendingDeeper = "pending (...)";
inline constexpr std::string_view kNoSign = "(no sign)";
inline constexpr std::string_view kCutShort = " ...";
inline constexpr std::string_view kCutOffLabel = "(cut off)";

// The report after a failure.
inline constexpr std::string_view kReportHeader = "quorin-debug: the run failed at ";
inline constexpr std::string_view kReportAsm = "  assembly: ";
inline constexpr std::string_view kReportFile = "  program file: byte offset ";
inline constexpr std::string_view kLineWord = ", line ";
inline constexpr std::string_view kColumnWord = ", column ";
inline constexpr std::string_view kReportMeans = "  what it means: ";
inline constexpr std::string_view kReportStackCheck = "  the stack check saw it coming: ";
inline constexpr std::string_view kValue = "value";
inline constexpr std::string_view kValues = "values";
// Frames a shortage: "Infix Divide needs 2 values on the stack and found 1". The needed count
// chooses kValue or kValues, and the found count ends the sentence.
inline constexpr std::string_view kMeansNeeds = " needs ";
inline constexpr std::string_view kMeansFound = " on the stack and found ";
inline constexpr std::string_view kMeansReturn = "Return with no call in progress";
// The explanation grows by pieces: the label, kMeansUndefinedEnd, then kDidYouMean with a near
// name or kDefinedLabels with a list. The bracket that kDefinedLabels opens has to be closed after
// the list.
inline constexpr std::string_view kMeansUndefined = "no Label defines the label ";
inline constexpr std::string_view kMeansUndefinedEnd = " that this instruction names";
inline constexpr std::string_view kDidYouMean = "; did you mean ";
inline constexpr std::string_view kDefinedLabels = " (labels defined: ";
inline constexpr std::string_view kMeansPastEnd =
    "the run went past the last instruction (a path without End); the last is at ";
inline constexpr std::string_view kMeansPastEndClose = "";
inline constexpr std::string_view kMeansNoInstructions = "the program file holds no instruction at all";
inline constexpr std::string_view kMeansUnrecognised = "the run reached tokens that begin no instruction, at byte offset ";
inline constexpr std::string_view kMeansUnrecognisedEnd = "";
inline constexpr std::string_view kMeansCutOff = "the run reached the end of the file inside the last instruction";
// Starts with a space, as the other texts with "needed" do, because the instruction that needed
// the value stands before it as the subject. That instruction need not be the one that made the
// value, which is what kReportMadeBy is for.
inline constexpr std::string_view kMeansCutOffNeeded =
    " needed a literal that the end of the file cuts off";
// Ends in a semicolon so that the heap's extent completes it: kMeansNothingStored for an empty
// heap, else kMeansHighest, the exclusive bound and kMeansHighestEnd, as in "cells 0 to below 4
// are readable" after a read at address 4 or above.
inline constexpr std::string_view kMeansIndexTooLarge =
    " needed a value that Retrieve read above the highest stored address, not the end of the program; ";
inline constexpr std::string_view kMeansNothingStored = "no cell is stored";
inline constexpr std::string_view kMeansHighest = "cells 0 to below ";
inline constexpr std::string_view kMeansHighestEnd = " are readable";
inline constexpr std::string_view kMeansNegativeIndex = " needed a value that Retrieve read at a negative address";
// Division by zero shows late: the failed result can be stored or copied before something needs
// it, so the instruction reported need not be the Infix one.
inline constexpr std::string_view kMeansDivideByZero =
    " needed the result of an Infix Divide or Infix Modulo by 0, which fails only when it is needed";
// 1114111 is 0x10FFFF, the last Unicode code point; 0 and 1114111 themselves are accepted.
inline constexpr std::string_view kMeansBadChr =
    "OutputChar of a value that is no character code (below 0 or above 1114111)";
inline constexpr std::string_view kMeansNegativeStore = " at a negative address";
inline constexpr std::string_view kMeansEmptyList = " needed the number of a Push written without a sign";
inline constexpr std::string_view kMeansNoParse = " needed the number of a line that ReadNum read, which is no number";
inline constexpr std::string_view kMeansEndOfInput = " found no more input";

// Kept by hand in step with kCommands and with the grammar in expression.cpp: a new command,
// alias, operator or reserved word needs its line here. Defaults in brackets, such as the 10 of
// stack [N], are plain text and follow no constant by themselves. The last sentence binds the
// evaluator, which answers kExprNotKnown for a value that is still pending instead of working it
// out.
inline constexpr std::string_view kHelp =
    "Running:\n"
    "  run, r                start the program from its beginning (again)\n"
    "  start                 the same, stopping before the first instruction\n"
    "  continue, c           go on to the next breakpoint, watch or the end\n"
    "  step [N], s           perform N instructions (1), then stop\n"
    "  next [N], n           the same, a Call counting as one (until its Return)\n"
    "  finish                go on until the current call returns\n"
    "  (an empty line at the terminal repeats the last of these)\n"
    "Going back (the run is made again from its recorded input, silently):\n"
    "  reverse-step [N], rs  back N instructions (1)\n"
    "  reverse-next, rn      back one, a Call counting as one\n"
    "  reverse-continue, rc  back to the previous breakpoint or watch hit\n"
    "  last-write CELL       the step, instruction and line of the last write to\n"
    "                        CELL, and the value it replaced\n"
    "Stopping:\n"
    "  break WHERE, b        stop before the instruction at WHERE: a position (12),\n"
    "                        a label (its name, L12, or \"exact\": after its Label)\n"
    "                        or an assembly line (FILE:LINE, with a source map)\n"
    "  break WHERE if EXPR   the same, when EXPR holds (is not 0)\n"
    "  watch CELL [if EXPR]  stop when the heap cell CELL (an address or a name)\n"
    "                        changes (and EXPR holds)\n"
    "  delete [N], d         delete breakpoint or watch N (all of them)\n"
    "  info, i               list the breakpoints, watches and displays\n"
    "Looking:\n"
    "  where                 the current position and the calls in progress\n"
    "  list [WHERE], l       the instructions around the current position\n"
    "  stack [N]             the top N (10) values of the stack, bottom to top\n"
    "  heap [FROM [TO]]      heap cells (addresses or names)\n"
    "  calls, bt             the calls in progress, innermost first\n"
    "  print EXPR, p         the value of EXPR\n"
    "  display [EXPR]        show EXPR at every stop (without EXPR: show them now)\n"
    "  undisplay [N]         stop showing display N (all of them)\n"
    "  trace on|off          write each instruction performed, with the top of the stack\n"
    "  help, h               this text\n"
    "  quit, q               leave the debugger\n"
    "An EXPR is made of numbers, top (the top entry), top[K] (K below it),\n"
    "stack[N] (from the bottom), heap[E], depth (the stack's size), names of cells\n"
    "(their values) and constants, + - * / % ( ), the comparisons < <= > >= == !=,\n"
    "and && || !.\n"
    "Pending values are shown as pending, failed ones as what they would raise:\n"
    "looking computes nothing.\n";

// Where a value that failed late was made, and going back in time.
inline constexpr std::string_view kReportMadeBy = "  made by: ";
inline constexpr std::string_view kOperandsAnd = " and ";
inline constexpr std::string_view kMadeOf = ", of ";
inline constexpr std::string_view kMadeOfCell = ", of cell ";
inline constexpr std::string_view kMadeIntoCell = ", into cell ";
inline constexpr std::string_view kMadeReading = ", reading line ";
inline constexpr std::string_view kMadeOfInput = " of the input: ";
inline constexpr std::string_view kMadeAtStep = " (step ";
inline constexpr std::string_view kMadeAtStepEnd = ")";

inline constexpr std::string_view kSourceBar = "    | ";
inline constexpr std::string_view kStopStack = "  stack: ";
// The bracket takes the reason why an expression has no value: "unknown (a cell never stored)".
// The kExpr texts therefore carry no newline or full stop, and the closing bracket has to be
// added.
inline constexpr std::string_view kUnknownValue = "unknown (";
inline constexpr std::string_view kBackToTheStart = "No earlier stop: back at the start of the run.\n";
// Going back repeats the run from its recorded input, so a run whose input was not kept whole
// cannot be repeated. The number of bytes kept goes before kBackBytes.
inline constexpr std::string_view kBackInputTooLong =
    "Cannot go back: the run has read more input than the debugger keeps (";
inline constexpr std::string_view kBackBytes = " bytes).\n";
inline constexpr std::string_view kBackTooFar = "Cannot go back: going back makes the run again, and it is past ";
inline constexpr std::string_view kBackSteps = " steps.\n";
inline constexpr std::string_view kAtTheStart = "Already at the start of the run.\n";
inline constexpr std::string_view kNoSuchCell = "no heap cell is named ";
inline constexpr std::string_view kLastWriteUsage = "last-write CELL   (a heap cell's address or name)\n";
inline constexpr std::string_view kCellWord = "cell ";
inline constexpr std::string_view kNotWritten = " has not been written in this run\n";
// For a history that is full: a write after that point may be unrecorded, so the flat denial of
// kNotWritten would claim too much. The number of writes kept goes before kNotWrittenCutEnd.
inline constexpr std::string_view kNotWrittenCut =
    " has not been written in this run, as far as the history goes (it keeps the first ";
inline constexpr std::string_view kNotWrittenCutEnd = " cells written)\n";
inline constexpr std::string_view kWrittenAtStep = " was last written at step ";
inline constexpr std::string_view kWrittenBy = " by ";
inline constexpr std::string_view kWrittenReplacing = ", replacing ";
inline constexpr std::string_view kIfWord = " if ";
inline constexpr std::string_view kBadExpression = "bad expression: ";
inline constexpr std::string_view kExpressionUsage = "print EXPR, display EXPR   (help lists what an EXPR can be)\n";
inline constexpr std::string_view kNoDisplays = "No expressions are displayed.\n";
inline constexpr std::string_view kDisplayWord = "Display ";
inline constexpr std::string_view kTraceUsage = "trace on|off\n";
inline constexpr std::string_view kTraceOn = "Each instruction performed is traced.\n";
inline constexpr std::string_view kTraceOff = "The trace is off.\n";

// Expressions.
inline constexpr std::string_view kExprTooLarge = "a number beyond 63 bits";
inline constexpr std::string_view kExprNotKnown = "a value not computed yet";
inline constexpr std::string_view kExprFails = "a value that fails when it is needed";
inline constexpr std::string_view kExprNotStored = "a cell never stored";
inline constexpr std::string_view kExprNoEntry = "no such stack entry";
inline constexpr std::string_view kExprNoName = "no cell or constant is named ";
inline constexpr std::string_view kExprNegativeCell = "a negative cell address";
inline constexpr std::string_view kExprDivideByZero = "a division by zero";
inline constexpr std::string_view kExprUnexpected = "unexpected text: ";
inline constexpr std::string_view kExprMissing = "an expression is missing";
inline constexpr std::string_view kExprNeedsIndex = "top, stack and heap take an index in [ ]";
inline constexpr std::string_view kExprNeedsClose = "missing ";
inline constexpr std::string_view kExprTooDeep = "nested too deeply";
// The 1000 is kMostNodes of expression.cpp written out, so the two change together. A bare top
// counts as two, because the parser gives it an index of 0 as a node of its own.
inline constexpr std::string_view kExprTooLong = "too long (at most 1000 operators and operands)";

}  // namespace msg

}  // namespace quorin::debugger
