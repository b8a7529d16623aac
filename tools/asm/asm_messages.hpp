/*
 * Supplies the wording of the assembler's diagnostics and of related tool output as compile-time
 * string views, most of them fragments rather than whole sentences. A message is made by plain
 * concatenation, so each fragment carries its own blanks, backquotes and punctuation, and a change
 * at one fragment's edge has to be matched in the fragments it is joined with. The assembler wraps
 * a fragment in std::string before using +, since the views have no + with a string of their own.
 * Being inline constexpr, the constants can be included from several source files and still be one
 * definition each.
 */
#pragma once
// Every text that quorin-asm and quorin-dis show a user, declared once.
// Messages that quote a word of the input are built as
// PREFIX + word + SUFFIX; the tests quote these constants.
#include <string_view>

namespace quorin::asmtext::msg {

// Lines of the assembly.
inline constexpr std::string_view kUnknownInstruction = "unknown instruction `";
// Closes the backquote around the user's word and opens one around the suggestion: unknown
// instruction `Psh`; did you mean `Push`?
inline constexpr std::string_view kDidYouMean = "`; did you mean `";
inline constexpr std::string_view kQuestion = "`?";
// Ends a quoted word when there is nothing to suggest; with a suggestion, kDidYouMean and
// kQuestion take its place.
inline constexpr std::string_view kClose = "`";
inline constexpr std::string_view kUnknownOperator = "unknown operator `";
// Starts with a blank because it is appended after the closing backquote or after the question
// mark, whichever way the first half ended.
inline constexpr std::string_view kOperatorChoices = " (Infix takes Plus, Minus, Times, Divide or Modulo)";
inline constexpr std::string_view kUnknownTest = "unknown test `";
inline constexpr std::string_view kTestChoices = " (If takes Zero or Negative, then a label)";
// A complete message, used when the line stops after the first word; with a wrong second word
// kUnknownOperator is used instead.
inline constexpr std::string_view kInfixAlone = "Infix needs an operator: Plus, Minus, Times, Divide or Modulo";
inline constexpr std::string_view kIfAlone = "If needs a test and a label: If Zero LABEL or If Negative LABEL";
inline constexpr std::string_view kUnexpected = "unexpected `";
// Follows kUnexpected and all the surplus words, as in: unexpected `1 2`: takes no argument.
inline constexpr std::string_view kTakesNoArgument = "`: takes no argument";
inline constexpr std::string_view kAfterArgument = "` after the argument";
inline constexpr std::string_view kMissingNumber = "missing number";
inline constexpr std::string_view kMissingLabel = "missing label";
inline constexpr std::string_view kNotANumber = "not a number: `";
// Brings the closing backquote itself, so kNotANumber can be followed either by this list of forms
// or by a suggestion.
inline constexpr std::string_view kNumberForms =
    "` (decimal, 0x hexadecimal, 0o octal, or a character in single quotes)";
inline constexpr std::string_view kLabelNotCharacter =
    "a label is a quoted string of spaces and tabs or a name, not a character";
inline constexpr std::string_view kLabelSpacesTabs = "a label holds only spaces and tabs";
inline constexpr std::string_view kNotALabel = "not a label: `";
inline constexpr std::string_view kLabelForms = "` (a name of letters, digits and _, or a quoted label)";
inline constexpr std::string_view kRawNeedsToken = "raw needs at least one token";
inline constexpr std::string_view kRawNotQuoted = "raw takes token letters S T L (or A B C), not a quoted string";
// Followed by the single offending character without quotes, so it ends in a blank.
inline constexpr std::string_view kNotTokenLetter = "not a token letter (S T L A B C): ";
inline constexpr std::string_view kBytesOneString = "bytes takes one quoted string";
inline constexpr std::string_view kPrintOneString = "print takes one quoted string";
inline constexpr std::string_view kCellUsage = "cell takes a name and a heap cell's address: cell NAME ADDRESS";
inline constexpr std::string_view kConstUsage = "const takes a name and a number: const NAME VALUE";
// The range has to agree with the check in Assembler::name, which compares against the same two
// bounds.
inline constexpr std::string_view kNameTooLarge = "a named number is at most 63 bits (-2^62 to 2^62-1)";
inline constexpr std::string_view kCellNegative = "a heap cell's address is 0 or more";
inline constexpr std::string_view kNameGivenAgain = "the name `";
inline constexpr std::string_view kNameGivenAgainAt = "` was given already, at line ";

// Character literals and quoted strings.
inline constexpr std::string_view kUnterminatedCharacter = "unterminated character literal";
// The doubled backslash is C++ escaping: the user reads '\'' here.
inline constexpr std::string_view kEmptyCharacter = "empty character literal (write a quote as '\\'')";
inline constexpr std::string_view kHexEscape = "\\x needs two hexadecimal digits";
// Ends in one backslash, and the character that followed it in the source is added: unknown escape
// \q.
inline constexpr std::string_view kUnknownEscape = "unknown escape \\";
inline constexpr std::string_view kOneByte = "a character literal holds one byte: expected a closing '";
inline constexpr std::string_view kUnterminatedString = "unterminated quoted string";

// Warnings: the program assembles, but probably not as meant.
inline constexpr std::string_view kWarning = "warning: ";
// Goes through the same did-you-mean wording as the errors, so it leaves its backquote open.
inline constexpr std::string_view kUndefinedTarget = "no Label defines `";
inline constexpr std::string_view kDefinedAgain = "label `";
// The number between this and kDefinedAgainEnd is the line of the first Label, not of the repeated
// one that the warning points at.
inline constexpr std::string_view kDefinedAgainAt = "` is defined again: the Label at line ";
inline constexpr std::string_view kDefinedAgainEnd = " is the one that counts";
inline constexpr std::string_view kRunsPastEnd = "the last instruction, `";
// Starts by closing the backquote that kRunsPastEnd opened around the instruction's text.
inline constexpr std::string_view kRunsPastEndEnd =
    "`, can run past the end of the program (no End, Jump or Return after it)";
inline constexpr std::string_view kNoInstruction =
    "the program holds no instruction: a run goes past its end at once";
inline constexpr std::string_view kWarningsAreErrors = "warnings are errors (-Werror): nothing written";

// The command line and files.
inline constexpr std::string_view kAsmName = "quorin-asm";
inline constexpr std::string_view kDisName = "quorin-dis";
// Like its neighbours, begins with a colon so that it can follow a name, and ends with one so that
// more detail can follow.
inline constexpr std::string_view kCannotOpen = ": cannot open for reading: ";
inline constexpr std::string_view kCannotRead = ": cannot read: ";
inline constexpr std::string_view kCannotWrite = ": cannot write: ";
inline constexpr std::string_view kOutOfMemory = ": out of memory: ";
inline constexpr std::string_view kInputTooLarge = "the input is too large to hold in the memory available";
inline constexpr std::string_view kWorkTooLarge = "the work outgrew the memory available";
inline constexpr std::string_view kMapNeedsOutput = ": -m needs -o OUTPUT (or --map=FILE) to place the map";
// An output refused because it is a file the tool reads (by another name
// too): "TOOL: OUTPUT: refused as an output: it is the WHAT", one wording
// for quorin-dis and quorin-debug.
inline constexpr std::string_view kRefusedAsOutput = ": refused as an output: it is the ";
inline constexpr std::string_view kTheInputFile = "input file";
inline constexpr std::string_view kStdinName = "<stdin>";
inline constexpr std::string_view kStdoutName = "<stdout>";

// quorin-dis and source maps.
inline constexpr std::string_view kDecodingStops = ": decoding stops at ";

// quorin-dis's listing: its notes, stop reasons and last line.
inline constexpr std::string_view kRaw = "raw ";
inline constexpr std::string_view kCommentMark = "  # ";
// Leaves a double quote open, which the text that completes the note has to close.
inline constexpr std::string_view kPushWithoutSign = "Push without a sign: a run that needs its value fails with \"";
inline constexpr std::string_view kWrittenWith = ", written with ";
inline constexpr std::string_view kAMinusSign = "a minus sign";
inline constexpr std::string_view kLeadingZeros = "leading zero digits";
inline constexpr std::string_view kAnd = " and ";
inline constexpr std::string_view kLine = "line ";
inline constexpr std::string_view kColumn = ", column ";
inline constexpr std::string_view kTextEndsAt = "the text ends at byte offset ";
inline constexpr std::string_view kAfter = " after ";
// Singular and plural are separate fragments, both with the blank that parts them from a number in
// front.
inline constexpr std::string_view kInstruction = " instruction";
inline constexpr std::string_view kInstructions = " instructions";
inline constexpr std::string_view kPosition = "position ";
inline constexpr std::string_view kAtByteOffset = " at byte offset ";
// Starts with a closing parenthesis, so the text in front of it must have opened one.
inline constexpr std::string_view kEndsInsideOpcode = "): the text ends inside the opcode ";
inline constexpr std::string_view kNoOpcodeBegins = "): no opcode begins with ";
inline constexpr std::string_view kNotAnInstruction = "  # not an instruction: the tokens from byte offset ";
inline constexpr std::string_view kToTheEnd = " to the end";
inline constexpr std::string_view kStopsAt = "# decoding stops at ";
inline constexpr std::string_view kCutOffNote = " literal the end of the text cuts off";
inline constexpr std::string_view kWhose = " whose ";
inline constexpr std::string_view kNumber = "number";
inline constexpr std::string_view kLabel = "label";
inline constexpr std::string_view kTheLiteral = ": the ";
inline constexpr std::string_view kLiteralOfThis = " literal of this ";
inline constexpr std::string_view kRunsToTheEnd = " runs to the end of the text at byte offset ";
// Closes a parenthesis at its start and leaves a double quote open at its end, so it needs
// matching text on both sides.
inline constexpr std::string_view kRunFailsWith = "): a run that needs it fails with \"";
inline constexpr std::string_view kByte = "byte ";
inline constexpr std::string_view kDefinedName = "L";
inline constexpr std::string_view kUndefinedName = "undefined";

}  // namespace quorin::asmtext::msg
