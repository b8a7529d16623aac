#pragma once
// Every text that the interpreter shows a user, declared once. Tests quote
// these constants rather than repeating the words.
#include <string_view>

#include "base/fatal.hpp"

namespace quorin::msg {

// Command line.
inline constexpr std::string_view kBanner = "quorin 0.2 by the quorin developers";
inline constexpr std::string_view kRule = "-------------------------------";
inline constexpr std::string_view kUsage = "Usage: quorin [file]";

// Frame of every fatal error on standard error.
inline constexpr std::string_view kFailHeader = "\nFail: ";

// Decoding and literals.
inline constexpr std::string_view kUnrecognisedInput = "Unrecognised input";
inline constexpr CodeLocation kParseNumLocation{"Input:104", "function parseNum'"};
inline constexpr CodeLocation kParseStrLocation{"Input:110", "function parseStr'"};
inline constexpr std::string_view kNonExhaustive = "Non-exhaustive patterns in";
inline constexpr std::string_view kEmptyList = "Prelude.last: empty list";

// The machine.
// These two end in a line feed of their own.
inline constexpr ErrorText kIndexTooLarge{"Prelude.(!!): index too large", true};
inline constexpr ErrorText kNegativeIndex{"Prelude.(!!): negative index", true};
inline constexpr std::string_view kBadChr = "Prelude.chr: bad argument";
inline constexpr std::string_view kDivideByZero = "divide by zero";
inline constexpr std::string_view kCantDo = "Can't do ";
inline constexpr std::string_view kUndefinedLabel = "Undefined label (";
inline constexpr std::string_view kUndefinedLabelClose = ")";

// Console.
inline constexpr std::string_view kNoParse = "Prelude.read: no parse";
inline constexpr std::string_view kStdinName = "<stdin>";
inline constexpr std::string_view kStdoutName = "<stdout>";
inline constexpr std::string_view kReadableType = "readable";
inline constexpr std::string_view kActionGetChar = "hGetChar";
inline constexpr std::string_view kActionGetLine = "hGetLine";
inline constexpr std::string_view kActionFlush = "hFlush";
inline constexpr std::string_view kActionPutChar = "hPutChar";
inline constexpr std::string_view kActionCommit = "commitAndReleaseBuffer";
inline constexpr std::string_view kActionOpenFile = "openFile";
inline constexpr std::string_view kIsADirectory = "is a directory";
inline constexpr std::string_view kInterrupted = ": interrupted\n";

// Limits of this interpreter, beyond what the language itself defines.
inline constexpr std::string_view kNegativeStore = "Store at a negative heap address";
inline constexpr std::string_view kOutOfMemory =
    "Out of memory: a stack, the heap or a number outgrew the memory available";
// Followed by the limit in decimal.
inline constexpr std::string_view kValueStackFull = "Stack overflow: the value stack is full at ";
inline constexpr std::string_view kCallStackFull = "Stack overflow: calls in progress are limited to ";
inline constexpr std::string_view kProgramTooLong =
    "Program too long: more than 4294967294 instructions";
// Fuzzing builds only (QUORIN_FUZZ_STEP_LIMIT): the bound on a run's steps.
inline constexpr std::string_view kStepLimit = "Step limit: the run dispatched its allowed number of instructions";
inline constexpr std::string_view kNumberTooLarge =
    "Prelude.read: number too large (an exponent above 10000000)";

}  // namespace quorin::msg
