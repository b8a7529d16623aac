// The companion tools as libraries: the tokeniser's byte count that
// quorin-dis reports offsets with, quorin-asm's character literals, position
// numbers and listing option, and quorin-dis's listing, its stop reasons and
// its round trip through quorin-asm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "isa/tokens.hpp"
#include "asm_messages.hpp"
#include "assembler.hpp"
#include "disassembler.hpp"
#include "map_messages.hpp"
#include "source_map.hpp"
#include "front/tokeniser.hpp"

namespace {

using quorin::asmtext::assemble;
using quorin::asmtext::Assembly;
using quorin::distext::disassemble;
using quorin::distext::Disassembly;
using quorin::distext::Stop;

// The significant bytes of a text: what the interpreter reads of it.
std::string tokensOf(std::string_view text) {
  // The test is by exact byte, so carriage returns, form feeds and bytes above 127 are dropped
  // like letters. Many tests compare two programs through this filter, because programs that
  // differ only in dropped bytes are the same to the interpreter.
  std::string out;
  for (char c : text)
    if (c == ' ' || c == '\t' || c == '\n') out.push_back(c);
  return out;
}

// Source bytes written with the token letters S (space), T (tab), L (line feed).
std::string stl(std::string_view letters) {
  // Some callers group the letters with blanks, as in "SS S TSSTSSS L", and count on those blanks
  // adding no bytes to the result.
  return quorin::charsOfLetters(letters);
}

// Assembles text that is expected to have no errors and returns the program bytes. Warnings do not
// count against it. A failure is recorded with the source text and the test goes on, so a later
// comparison in the same test may fail as a consequence.
std::string assembled(std::string_view text, bool listing = false) {
  Assembly a = assemble(text, {listing});
  EXPECT_TRUE(a.ok()) << "for: " << text << "\nfirst error: " << (a.errors.empty() ? "" : a.errors[0].message);
  return a.program;
}

// Binary mode keeps each byte as it is on disk, which matters because the programs are made of
// white space and are compared byte for byte. A file that cannot be opened is recorded as a
// failure and read as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each name stands for a pair in the examples directory, the assembly (.qasm) and the program made
// from it (.qr). Adding a name here enters both files into the warning, round trip, naming and
// committed program tests.
const std::vector<std::string> kExamples = {"hello", "fizzbuzz", "factorial", "primes",
                                            "echo", "echo-to-end", "reverse", "sum"};

// The extension is given with its dot. QUORIN_SOURCE_DIR has to be supplied by the build as a
// string, and the examples are read from the source tree, not from the working directory.
std::string examplePath(const std::string& name, const char* extension) {
  return std::string(QUORIN_SOURCE_DIR) + "/examples/" + name + extension;
}

// ---------------------------------------------------------------- tokeniser

TEST(TokeniserConsumed, CountsTheBytesUpToTheLastTokenInMemory) {
  quorin::Tokeniser t(std::string("a b\tc"));
  // Nothing is read before the first call of next, so the count starts at 0. After a token it is
  // one past that token's offset: the space at offset 1 gives 2, the tab at offset 3 gives 4.
  EXPECT_EQ(t.consumed(), 0u);
  ASSERT_EQ(t.next(), quorin::Token::A);
  EXPECT_EQ(t.consumed(), 2u);
  ASSERT_EQ(t.next(), quorin::Token::B);
  EXPECT_EQ(t.consumed(), 4u);
  EXPECT_EQ(t.next(), std::nullopt);
  // Running out of text also counts the comment bytes after the last token, here the final c, so
  // the count ends at the full length of 5.
  EXPECT_EQ(t.consumed(), 5u);
}

TEST(TokeniserConsumed, CountsAcrossTheBlocksOfAFile) {
  // Tokens far apart, so that the reads of the file come in several blocks.
  std::string text(200000, 'x');
  // A token at offset 70000 must give a count of 70001, and likewise for the others. The last
  // token sits on the last byte, so reaching the end afterwards adds nothing to 200000. A count
  // kept per block instead of for the whole file would give smaller numbers.
  text[70000] = ' ';
  text[150000] = '\n';
  text[199999] = '\t';
  // mkstemp writes the chosen name over the X's, so the path must be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/quorin-tools-test-XXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
  // The first descriptor stands at the end of what was written. Opening the path again gives one
  // that starts at offset 0.
  fd = ::open(path, O_RDONLY);
  ASSERT_GE(fd, 0);
  quorin::Tokeniser t(fd);
  ASSERT_EQ(t.next(), quorin::Token::A);
  EXPECT_EQ(t.consumed(), 70001u);
  ASSERT_EQ(t.next(), quorin::Token::C);
  EXPECT_EQ(t.consumed(), 150001u);
  ASSERT_EQ(t.next(), quorin::Token::B);
  EXPECT_EQ(t.consumed(), 200000u);
  EXPECT_EQ(t.next(), std::nullopt);
  EXPECT_EQ(t.consumed(), 200000u);
  ::unlink(path);
}

// ---------------------------------------------------------------- quorin-asm

TEST(AsmCharacters, ACharacterLiteralPushesTheByteCode) {
  // The backslashes are doubled for C++: "'\\n'" is the four characters '\n' in the assembly. The
  // hexadecimal rows check both ends of a byte, and '\xff' has to give 255 and not -1, as a signed
  // char would.
  const std::vector<std::pair<std::string, int>> cases = {
      {"'A'", 65},   {"' '", 32},    {"'#'", 35},   {"'\"'", 34},    {"'\\n'", 10},  {"'\\t'", 9},
      {"'\\\\'", 92}, {"'\\''", 39},  {"'\\r'", 13}, {"'\\0'", 0},    {"'\\\"'", 34}, {"'\\x41'", 65},
      {"'\\xff'", 255}, {"'0'", 48}, {"'~'", 126},
  };
  for (const auto& [literal, code] : cases)
    EXPECT_EQ(assembled("Push " + literal), assembled("Push " + std::to_string(code))) << literal;
}

TEST(AsmCharacters, ACharacterLiteralIsFollowedByAComment) {
  // The first # is inside quotes and must be taken as the byte 35, while the second one begins the
  // comment. A scanner that cut the line at the first # would leave an unclosed literal.
  EXPECT_EQ(assembled("Push '#' # the hash\nOutputChar"), assembled("Push 35\nOutputChar"));
}

struct BadLine {
  const char* text;
  // Counted from 1, in bytes.
  int column;
  const char* words;  // a piece of the message
};

TEST(AsmCharacters, MalformedLiteralsAreReportedAtTheirColumn) {
  // The column is where the trouble begins. An empty or unclosed literal is reported at its
  // opening quote, column 6 after "Push ", a bad escape at its backslash, column 7, and a surplus
  // byte at that byte, column 8 for the b of 'ab'. The two-byte UTF-8 letter is also a surplus
  // byte at column 8, since a literal holds one byte and not one character.
  const std::vector<BadLine> cases = {
      {"Push ''", 6, "empty character literal"},
      {"Push 'ab'", 8, "holds one byte"},
      {"Push 'A", 6, "holds one byte"},
      {"Push '\\q'", 7, "unknown escape \\q"},
      {"Push '\\x4'", 7, "two hexadecimal digits"},
      {"Push '\xc3\xa9'", 8, "holds one byte"},
      {"Jump 'a'", 6, "not a character"},
      {"raw 'S'", 5, "token letters"},
  };
  for (const BadLine& b : cases) {
    Assembly a = assemble(b.text);
    // This must stop the test on failure, since the lines below index errors[0]. It also asserts
    // that one bad literal gives one message and no further ones from the rest of the line.
    ASSERT_EQ(a.errors.size(), 1u) << b.text;
    EXPECT_EQ(a.errors[0].line, 1) << b.text;
    EXPECT_EQ(a.errors[0].column, b.column) << b.text;
    EXPECT_NE(a.errors[0].message.find(b.words), std::string::npos) << b.text << ": " << a.errors[0].message;
  }
}

TEST(AsmPositions, APositionNumberInFrontIsIgnored) {
  // The number need not match the real position: 7 and 12 stand before the first and second
  // instructions. A number with nothing after it, as in "0:", adds no instruction.
  EXPECT_EQ(assembled("  7: Push 1\n12: End\n0:\n"), assembled("Push 1\nEnd"));
  // The prefix has to be digits with the colon directly behind them, in front of the instruction.
  // A letter before the digits, a missing colon or a number placed after the instruction word is
  // an error.
  EXPECT_FALSE(assemble("x7: Push 1").ok());
  EXPECT_FALSE(assemble("7 Push 1").ok());
  EXPECT_FALSE(assemble("Push 7:").ok());
}

// Shared by the listing test and the round trip test, so a new form of line added here is checked
// by both. It mixes in a CRLF ending, tabs, repeated blanks and escapes inside quotes. Targets
// without a Label, such as "" here, do no harm, because assembled() asks only for freedom from
// errors.
const char* kEveryKindOfLine =
    "# a comment line\n"
    "Push 72   # H\r\n"
    "Push ' '\n"
    "Push (-7)\n"
    "\tLabel \" \\t \"\n"
    "Label loop\n"
    "Jump    loop\n"
    "If Zero \"\"\n"
    "If Negative \"\\t\"\n"
    "Call loop\n"
    "Infix Modulo\n"
    "raw S T L\n"
    "raw STL\n"
    "bytes \"a b\\tc\\n\"\n"
    "3: OutputChar\n"
    "End\n";

TEST(AsmListing, TheListingHasTheSameTokensAsThePlainProgram) {
  const std::string plain = assembled(kEveryKindOfLine);
  const std::string listed = assembled(kEveryKindOfLine, true);
  // The listing adds readable text between the tokens. Once that text is filtered out, the two
  // programs must be the same to the interpreter.
  EXPECT_EQ(tokensOf(listed), tokensOf(plain));
  // Equal tokens alone would also hold if the listing option did nothing, so the listed program
  // must be longer as well.
  EXPECT_GT(listed.size(), plain.size());
  for (const char* hello : {"examples/hello.qasm", "examples/primes.qasm"}) {
    const std::string text = readFile(std::string(QUORIN_SOURCE_DIR) + "/" + hello);
    EXPECT_EQ(tokensOf(assembled(text, true)), tokensOf(assembled(text))) << hello;
  }
}

TEST(AsmListing, EachInstructionTextStandsBeforeItsTokens) {
  const std::string listed = assembled("Push 72\nOutputChar\nPush ' '  # blank\nLabel \" \\t\"\nEnd\n", true);
  // Push 72 is SS, then S for plus, then 72 in binary as 1001000 with T for 1 and S for 0, then L.
  // Blanks in the instruction's text are shown as underscores, as a real blank there would be read
  // as a token. The source comment "# blank" is not carried into the listing.
  const std::string expected = "Push_72" + stl("SS S TSSTSSS L") + "OutputChar" + stl("TLSS") + "Push_'_'" +
                               stl("SS S TSSSSS L") + "Label_\"_\\t\"" + stl("LSSTSL") + "End" + stl("LLL");
  EXPECT_EQ(listed, expected);
}

TEST(AsmListing, BlanksInsideQuotesAndBetweenWordsBecomeUnderscores) {
  // A run of blanks between words becomes one underscore, but inside quotes each blank gets its
  // own, so the text still shows how many there were. The escape \t is already two visible
  // characters and stays as written.
  const std::string listed = assembled("If   Zero\t\" \\t \"\n", true);
  // The text ends at the first space, tab or line feed, which is the first token of the
  // instruction itself.
  EXPECT_EQ(listed.substr(0, listed.find_first_of(" \t\n")), "If_Zero_\"_\\t_\"");
}

// A message built from its constants: PREFIX word MIDDLE suggestion `?.
std::string quoted(std::string_view prefix, std::string_view word, std::string_view suggestion = {}) {
  namespace m = quorin::asmtext::msg;
  // Expected messages are put together from the tools' own constants, so a change of wording there
  // does not break these tests, while a wrong word, a wrong suggestion or a wrong choice of
  // message does.
  std::string out = std::string(prefix) + std::string(word);
  if (suggestion.empty()) return out + std::string(m::kClose);
  return out + std::string(m::kDidYouMean) + std::string(suggestion) + std::string(m::kQuestion);
}

struct Complaint {
  const char* text;     // the assembly
  // Line and column count from 1. Both are 0 for a warning about the text as a whole, such as one
  // with no instruction in it.
  int line;
  int column;           // where the caret stands
  std::string message;  // the whole message
};

TEST(AsmErrors, TheCaretStandsUnderTheWrongWordWithASuggestion) {
  namespace m = quorin::asmtext::msg;
  // When a word is missing, the caret stands just past the word before it: column 6 for "Infix"
  // alone, column 5 for "  If". When a word is wrong, it stands under that word, not under the
  // start of the line. The first Push 0x row cuts the last byte off quoted() and so counts on
  // kClose being one byte long. "Frobnicate" and "Power" resemble no known word and get no
  // suggestion.
  const std::vector<Complaint> cases = {
      {"Dupe", 1, 1, quoted(m::kUnknownInstruction, "Dupe", "Dup")},
      {"Push 1\n  Outputnum", 2, 3, quoted(m::kUnknownInstruction, "Outputnum", "OutputNum")},
      {"END", 1, 1, quoted(m::kUnknownInstruction, "END", "End")},
      {"Lable x", 1, 1, quoted(m::kUnknownInstruction, "Lable", "Label")},
      {"Prnt \"a\"", 1, 1, quoted(m::kUnknownInstruction, "Prnt", "print")},
      {"Frobnicate", 1, 1, quoted(m::kUnknownInstruction, "Frobnicate")},
      {"Infix Plsu", 1, 7, quoted(m::kUnknownOperator, "Plsu", "Plus") + std::string(m::kOperatorChoices)},
      {"Infix plus", 1, 7, quoted(m::kUnknownOperator, "plus", "Plus") + std::string(m::kOperatorChoices)},
      {"Infix Power", 1, 7, quoted(m::kUnknownOperator, "Power") + std::string(m::kOperatorChoices)},
      {"If zero done", 1, 4, quoted(m::kUnknownTest, "zero", "Zero") + std::string(m::kTestChoices)},
      {"If Negativ done", 1, 4, quoted(m::kUnknownTest, "Negativ", "Negative") + std::string(m::kTestChoices)},
      {"Infix", 1, 6, std::string(m::kInfixAlone)},
      {"  If", 1, 5, std::string(m::kIfAlone)},
      {"Push 0x", 1, 6, quoted(m::kNotANumber, "0x").substr(0, quoted(m::kNotANumber, "0x").size() - 1) +
                            std::string(m::kNumberForms)},
      {"Push 0o8", 1, 6, std::string(m::kNotANumber) + "0o8" + std::string(m::kNumberForms)},
      {"Push 0x1G", 1, 6, std::string(m::kNotANumber) + "0x1G" + std::string(m::kNumberForms)},
      {"print", 1, 1, std::string(m::kPrintOneString)},
      {"print \"a\" \"b\"", 1, 1, std::string(m::kPrintOneString)},
  };
  for (const Complaint& c : cases) {
    const Assembly a = assemble(c.text);
    // One wrong word must give exactly one error, and the check guards errors[0] below.
    ASSERT_EQ(a.errors.size(), 1u) << c.text;
    EXPECT_EQ(a.errors[0].line, c.line) << c.text;
    EXPECT_EQ(a.errors[0].column, c.column) << c.text;
    EXPECT_EQ(a.errors[0].message, c.message) << c.text;
    EXPECT_TRUE(a.warnings.empty()) << c.text << ": no warnings beside errors";
  }
}

TEST(AsmWarnings, EachWarningHasItsPlaceAndTheProgramIsStillWritten) {
  namespace m = quorin::asmtext::msg;
  // An undefined target is reported at the label word, a repeated Label at its own name with the
  // line of the first one in the message. Running past the end is reported at the start of the
  // last instruction, also after If Negative and Call, since a test may fail and a called routine
  // may return. A final print is reported at the print, but the message names OutputChar, the last
  // instruction it expands to.
  const std::vector<Complaint> cases = {
      {"Label done\nIf Zero dnoe\nEnd", 2, 9, quoted(m::kUndefinedTarget, "dnoe", "done")},
      {"Label Loop\nJump loop\nEnd", 2, 6, quoted(m::kUndefinedTarget, "loop", "Loop")},
      {"Label a\nCall elsewhere\nEnd", 2, 6, quoted(m::kUndefinedTarget, "elsewhere")},
      {"Label \" \"\nJump \"\\t\"\nEnd", 2, 6, quoted(m::kUndefinedTarget, "\"\\t\"")},
      {"Label x\nPush 1\n  Label x\nEnd", 3, 9,
       std::string(m::kDefinedAgain) + "x" + std::string(m::kDefinedAgainAt) + "1" + std::string(m::kDefinedAgainEnd)},
      {"Label x\nJump x\nPush 1\nDup", 4, 1,
       std::string(m::kRunsPastEnd) + "Dup" + std::string(m::kRunsPastEndEnd)},
      {"End\nLabel f\n  If Negative f", 3, 3,
       std::string(m::kRunsPastEnd) + "If Negative f" + std::string(m::kRunsPastEndEnd)},
      {"Label f\nCall f", 2, 1, std::string(m::kRunsPastEnd) + "Call f" + std::string(m::kRunsPastEndEnd)},
      {"print \"hi\"", 1, 1, std::string(m::kRunsPastEnd) + "OutputChar" + std::string(m::kRunsPastEndEnd)},
      {"# nothing but a comment\n", 0, 0, std::string(m::kNoInstruction)},
  };
  for (const Complaint& c : cases) {
    const Assembly a = assemble(c.text);
    // A warning leaves ok() true, so the program can still be used.
    EXPECT_TRUE(a.ok()) << c.text;
    ASSERT_EQ(a.warnings.size(), 1u) << c.text;
    EXPECT_EQ(a.warnings[0].line, c.line) << c.text;
    EXPECT_EQ(a.warnings[0].column, c.column) << c.text;
    EXPECT_EQ(a.warnings[0].message, c.message) << c.text;
  }
}

TEST(AsmWarnings, ProgramsThatEndInOrderHaveNone) {
  // End, Jump and Return as last instructions leave no way past the end. A final raw or bytes line
  // draws no such warning either, although "raw SS TL" is a Push, and bytes "x", which holds no
  // token, is not reported as a text without instructions.
  for (const char* text : {"End", "Label l\nJump l", "Label f\nReturn", "Push 1\nEnd\n# trailing comment\n",
                           "raw SS TL", "bytes \"x\"", "Call f\nEnd\nLabel f\nReturn"}) {
    const Assembly a = assemble(text);
    EXPECT_TRUE(a.ok()) << text;
    EXPECT_TRUE(a.warnings.empty()) << text << ": " << (a.warnings.empty() ? "" : a.warnings[0].message);
  }
  for (const std::string& name : kExamples)
    EXPECT_TRUE(assemble(readFile(examplePath(name, ".qasm"))).warnings.empty()) << name;
}

// What the editors are given: each diagnostic's word and its "did you
// mean" word, each line's instruction and argument, each label named.
TEST(AsmForEditors, DiagnosticsCoverTheirWordAndCarryTheSuggestion) {
  struct Case {
    const char* text;
    // Chooses which of the two lists must hold the single diagnostic.
    bool warning;
    // Together they give the range to underline, with the length in bytes.
    int column, length;
    const char* suggestion;
  };
  // The range covers the offending word only, and a quoted label includes its quotes, so "x" has
  // length 3. For surplus arguments it is the first one too many: column 5 in "Dup 3 4", column 8
  // in "Push 1 2". The warning about running past the end covers the whole last instruction, so
  // "Push 2" gives length 6.
  const std::vector<Case> cases = {
      {"Outputnum", false, 1, 9, "OutputNum"},
      {"  Infix Plsu", false, 9, 4, "Plus"},
      {"If zero done", false, 4, 4, "Zero"},
      {"Frobnicate", false, 1, 10, ""},
      {"Push 0x1G", false, 6, 4, ""},
      {"Dup 3 4", false, 5, 1, ""},
      {"Push 1 2", false, 8, 1, ""},
      {"Jump \"x\"", false, 6, 3, ""},
      {"Label done\nIf Zero dnoe\nEnd", true, 9, 4, "done"},
      {"Label x\nLabel x\nEnd", true, 7, 1, ""},
      {"Push 1\n  If Negative f\nLabel f\nPush 2", true, 1, 6, ""},
  };
  for (const Case& c : cases) {
    const Assembly a = assemble(c.text);
    const auto& list = c.warning ? a.warnings : a.errors;
    ASSERT_EQ(list.size(), 1u) << c.text;
    EXPECT_EQ(list[0].column, c.column) << c.text;
    EXPECT_EQ(list[0].length, c.length) << c.text;
    EXPECT_EQ(list[0].suggestion, c.suggestion) << c.text;
  }
}

TEST(AsmForEditors, StatementsAndLabelsStandWhereTheTextHasThem) {
  using quorin::Opcode;
  using quorin::asmtext::LineKind;
  // The bad line 3 leaves the others' facts in place.
  const Assembly a = assemble(
      "Label main  # start\n  Push 'A'\n  Bad line\n  If Negative \" \\t\"\n"
      "Push (-0x10)\nprint \"hi\"\n7: Call main\nraw S T\nInfix Modulo\n");
  ASSERT_EQ(a.errors.size(), 1u);
  struct Want {
    LineKind kind;
    Opcode op;
    int line, column, length, argColumn, argLength;
    const char* value;
  };
  // The words of a two-word instruction form one span, so "If Negative" has length 11 and its
  // argument starts at column 15. A position number is not part of it: after "7: " the Call begins
  // at column 4. An instruction without an argument has 0 for both argument fields. Values are
  // decimal text whatever the source form, as 'A' gives 65 and (-0x10) gives -16.
  const std::vector<Want> want = {
      {LineKind::Instruction, Opcode::Label, 1, 1, 5, 7, 4, ""},
      {LineKind::Instruction, Opcode::Push, 2, 3, 4, 8, 3, "65"},
      {LineKind::Instruction, Opcode::IfNegative, 4, 3, 11, 15, 5, ""},
      {LineKind::Instruction, Opcode::Push, 5, 1, 4, 6, 7, "-16"},
      {LineKind::Print, Opcode::End, 6, 1, 5, 7, 4, ""},
      {LineKind::Instruction, Opcode::Call, 7, 4, 4, 9, 4, ""},
      {LineKind::Raw, Opcode::End, 8, 1, 3, 5, 3, ""},
      {LineKind::Instruction, Opcode::Modulo, 9, 1, 12, 0, 0, ""},
  };
  ASSERT_EQ(a.statements.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    const auto& s = a.statements[k];
    const Want& w = want[k];
    EXPECT_EQ(s.kind, w.kind) << k;
    // The op is compared for instructions only. The End in the Print and Raw rows just fills the
    // field.
    if (w.kind == LineKind::Instruction) {
      EXPECT_EQ(s.op, w.op) << k;
    }
    EXPECT_EQ(s.words.line, w.line) << k;
    EXPECT_EQ(s.words.column, w.column) << k;
    EXPECT_EQ(s.words.length, w.length) << k;
    EXPECT_EQ(s.argument.column, w.argColumn) << k;
    EXPECT_EQ(s.argument.length, w.argLength) << k;
    EXPECT_EQ(s.value, w.value) << k;
  }
  // Definitions and uses share one list in source order: the Label main, the target of If Negative
  // and the target of Call.
  ASSERT_EQ(a.labels.size(), 3u);
  // A label written as a plain name is bare, one written in quotes is not.
  EXPECT_TRUE(a.labels[0].definition && a.labels[0].bare);
  EXPECT_EQ(a.labels[0].written, "main");
  EXPECT_FALSE(a.labels[1].definition || a.labels[1].bare);
  EXPECT_EQ(a.labels[1].span.line, 4);
  EXPECT_FALSE(a.labels[2].definition);
  // The key ties a use to its definition, so both mentions of main must share one, while the
  // quoted label must have another.
  EXPECT_EQ(a.labels[2].key, a.labels[0].key);
  EXPECT_NE(a.labels[1].key, a.labels[0].key);
  EXPECT_EQ(a.labels[2].span.column, 9);
}

TEST(AsmWarnings, TheFirstDefinitionOfALabelWins) {
  // Jump x goes to the first Label x: it writes 1, not 2.
  const std::string program = assembled("Jump x\nLabel x\nPush 1\nOutputNum\nEnd\nLabel x\nPush 2\nOutputNum\nEnd");
  // Labels are named in the order of their definitions, so L1 is the label defined at position 1.
  // The 24 characters are the first two lines, 11 and 12 bytes with their line feeds, and the 2
  // that begins the third.
  EXPECT_EQ(disassemble(program, {true}).listing.substr(0, 24), "0: Jump L1\n1: Label L1\n2");
}

TEST(AsmNumbers, HexadecimalAndOctalAreTheSameNumbers) {
  // The last row is 1 followed by twenty hexadecimal zeros, which is 2 to the 80th. It does not
  // fit in 64 bits, so it shows that these forms are not limited to a machine integer.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0x41", "65"},   {"0X41", "65"},  {"0xff", "255"},  {"0xFF", "255"}, {"0o101", "65"},
      {"0O17", "15"},   {"-0x10", "-16"}, {"(-0x10)", "-16"}, {"+0o7", "7"},  {"0x0", "0"},
      {"0x100000000000000000000", "1208925819614629174706176"},
  };
  for (const auto& [written, decimal] : cases)
    EXPECT_EQ(assembled("Push " + written), assembled("Push " + decimal)) << written;
}

TEST(AsmPrint, AStringIsPushedAndWrittenByteByByte) {
  EXPECT_EQ(assembled("print \"Hi\\n\"\nEnd"), assembled("Push 72\nOutputChar\nPush 105\nOutputChar\nPush 10\n"
                                                       "OutputChar\nEnd"));
  // A zero byte in the string is data like any other and does not end it.
  EXPECT_EQ(assembled("print \"\\xff\\0\""), assembled("Push 255\nOutputChar\nPush 0\nOutputChar"));
  // An empty string adds no instruction at all.
  EXPECT_EQ(assembled("print \"\"\nEnd"), assembled("End"));
}

TEST(AsmNames, CellsAndConstantsArePushedByName) {
  // The cell and const lines write no tokens themselves. Only the Push lines appear in the
  // program, with the value in place of the name.
  EXPECT_EQ(assembled("cell j 2\nconst limit -0x10\nconst a 'A'\nPush j\nPush limit\nPush a\nEnd"),
            assembled("Push 2\nPush -16\nPush 65\nEnd"));
  // 4611686018427387903 is 2 to the 62nd less 1, the largest value a name can have. One more is
  // refused in the table below, although Push itself takes far larger numbers when they are
  // written out.
  const Assembly a = assemble("cell j 2\nconst big 4611686018427387903\nPush big\n");
  ASSERT_TRUE(a.ok());
  ASSERT_EQ(a.names.size(), 2u);
  EXPECT_EQ(a.names[0].name, "j");
  EXPECT_TRUE(a.names[0].cell);
  EXPECT_EQ(a.names[1].value, 4611686018427387903);
  EXPECT_FALSE(a.names[1].cell);
  // Both kinds of name are handed on to the source map, from which other tools can learn them.
  EXPECT_EQ(quorin::asmtext::sourceMap(a, "n.qasm").values.size(), 2u);
  namespace m = quorin::asmtext::msg;
  // A name must be given before it is used, so "Push k" ahead of its const line is simply not a
  // number. Cells and constants share one set of names: const j after cell j is refused with the
  // line of the first. A cell cannot be negative, though a constant can.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"cell j\n", std::string(m::kCellUsage)},
      {"const 9 1\n", std::string(m::kConstUsage)},
      {"cell j x\n", std::string(m::kCellUsage)},
      {"cell j -1\n", std::string(m::kCellNegative)},
      {"const k 4611686018427387904\n", std::string(m::kNameTooLarge)},
      {"cell j 1\nconst j 2\n", std::string(m::kNameGivenAgain) + "j" + std::string(m::kNameGivenAgainAt) + "1"},
      {"Push k\nconst k 1\n", std::string(m::kNotANumber) + "k" + std::string(m::kNumberForms)},
      {"cell total 1\nPush totl\n", std::string(m::kNotANumber) + "totl" + std::string(m::kDidYouMean) + "total" + std::string(m::kQuestion)},
  };
  for (const auto& [text, message] : refused) {
    const Assembly r = assemble(text);
    // Only the first error is compared below, and this check makes sure there is one to index.
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.errors[0].message, message) << text;
  }
}

TEST(AsmSeparator, InstructionsShareALineApartBySemicolons) {
  // A semicolon separates instructions only outside quotes and comments, so the one in "a;b" is
  // printed and the one after # is ignored. Blanks on either side of it do not matter.
  EXPECT_EQ(assembled("Push 7; Push 0;Infix Divide ;OutputNum\nprint \"a;b\"; End # ; in a comment"),
            assembled("Push 7\nPush 0\nInfix Divide\nOutputNum\nprint \"a;b\"\nEnd"));
  // The quoted semicolon is the byte 59, and the empty statements left by ;; add nothing.
  EXPECT_EQ(assembled("Push ';'; OutputChar;;"), assembled("Push 59\nOutputChar"));
  // Each instruction has the column of its own first word in the map.
  const Assembly a = assemble("Push 1; Dup\n  Discard ;Discard\n");
  ASSERT_TRUE(a.ok());
  const quorin::srcmap::SourceMap map = quorin::asmtext::sourceMap(a, "s.qasm");
  // Columns are counted from the start of the line, not from the last semicolon. In "  Discard
  // ;Discard" the first word starts at column 3 and ends at 9, the semicolon is at 11 and the
  // second word at 12.
  EXPECT_EQ(map.where(0), "s.qasm:1:1");
  EXPECT_EQ(map.where(1), "s.qasm:1:9");
  EXPECT_EQ(map.where(2), "s.qasm:2:3");
  EXPECT_EQ(map.where(3), "s.qasm:2:12");
  const Assembly bad = assemble("Push 1; Bogus\n");
  ASSERT_FALSE(bad.ok());
  // Errors use the same counting: Bogus follows "Push 1; ", which is eight bytes long.
  EXPECT_EQ(bad.errors[0].column, 9);
}

TEST(AsmClosest, SuggestsOnlyWhatIsClose) {
  const std::vector<std::string> words = {"Dup", "Discard", "Store", "OutputNum", "OutputChar"};
  // A difference in case, an extra letter, two letters swapped or one wrong letter is close
  // enough. "Dxx" shares only one letter of three with Dup and gets nothing.
  EXPECT_EQ(quorin::asmtext::closest("dup", words), "Dup");
  EXPECT_EQ(quorin::asmtext::closest("Dupe", words), "Dup");
  EXPECT_EQ(quorin::asmtext::closest("Sotre", words), "Store");
  EXPECT_EQ(quorin::asmtext::closest("OutputNun", words), "OutputNum");
  EXPECT_EQ(quorin::asmtext::closest("Dxx", words), "");
  // A word that is already in the list gets no suggestion, so an empty result does not mean that
  // the word is unknown.
  EXPECT_EQ(quorin::asmtext::closest("Dup", words), "");
  EXPECT_EQ(quorin::asmtext::closest("", words), "");
}

// ---------------------------------------------------------------- source maps

TEST(SourceMap, EachPositionGetsTheLineThatWroteIt) {
  const char* text =
      "Push 3        # 0\n"
      "Label loop    # 1\n"
      "  print \"ab\" # 2 to 5\n"
      "\n"
      "  raw SLS SLS # 6 and 7 (two Dups)\n"
      "  Jump loop   # 8\n";
  // Positions count instructions and not bytes, so the listing's extra text must leave every place
  // in the map as it was.
  for (bool listing : {false, true}) {
    const Assembly a = assemble(text, {listing});
    ASSERT_TRUE(a.ok());
    const quorin::srcmap::SourceMap map = quorin::asmtext::sourceMap(a, "loop.qasm");
    // The id ties the map to the exact bytes of this program, so it is checked against whichever
    // form was assembled, plain or listed.
    EXPECT_EQ(map.program, quorin::srcmap::idOf(a.program));
    ASSERT_EQ(map.files, std::vector<std::string>{"loop.qasm"});
    const std::vector<std::pair<int, int>> places = {{1, 1}, {2, 1}, {3, 3}, {3, 3}, {3, 3},
                                                     {3, 3}, {5, 3}, {5, 3}, {6, 3}};
    ASSERT_EQ(map.places.size(), places.size());
    for (std::size_t p = 0; p < places.size(); ++p) {
      EXPECT_EQ(map.places[p].position, p);
      EXPECT_EQ(static_cast<int>(map.places[p].place.line), places[p].first) << p;
      EXPECT_EQ(static_cast<int>(map.places[p].place.column), places[p].second) << p;
    }
    EXPECT_EQ(map.where(8), "loop.qasm:6:3");
    // There are nine instructions, 0 to 8. A position past the last one gives an empty string and
    // not the last known place.
    EXPECT_EQ(map.where(9), "");
    ASSERT_EQ(map.labels.size(), 1u);
    EXPECT_EQ(map.labels[0].name, "loop");
    // The map holds the label as the token bytes the assembler chose for loop, here a single
    // space.
    EXPECT_EQ(map.labels[0].label, " ");
  }
}

TEST(SourceMap, TheTextFormIsExactAndReadsBack) {
  quorin::srcmap::SourceMap map;
  // The first number is the program's size in bytes, the second its hash.
  map.program = {27, 0x0123456789abcdefull};
  // A path may hold blanks, because it runs to the end of its line. A backslash or a line feed in
  // it has to be escaped, or the file could not be read back.
  map.files = {"dir with space/a.qasm", "odd\\name\nx"};
  // Each entry is a position and then file number, line and column, so {2, {1, 12, 5}} is written
  // "pos 2 1 12 5". Position 1 is left out on purpose for the lookups below.
  map.places = {{0, {0, 1, 1}}, {2, {1, 12, 5}}};
  // Label bytes are white space and are written as token letters: two spaces and a tab become SST.
  map.labels = {{"loop", "  \t"}, {"done", "\t"}};
  const std::string text = quorin::srcmap::write(map);
  EXPECT_EQ(text,
            "quorin-map 1\n"
            "program 27 0123456789abcdef\n"
            "file 0 dir with space/a.qasm\n"
            "file 1 odd\\\\name\\nx\n"
            "pos 0 0 1 1\n"
            "pos 2 1 12 5\n"
            "label loop SST\n"
            "label done T\n");
  std::string error;
  const auto back = quorin::srcmap::read(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->program, map.program);
  EXPECT_EQ(back->files, map.files);
  ASSERT_EQ(back->places.size(), 2u);
  // A position without an entry has no place. It is not given that of the nearest earlier one.
  EXPECT_EQ(back->place(1), nullptr);
  EXPECT_EQ(back->place(2)->line, 12u);
  EXPECT_EQ(back->place(3), nullptr);
  // Shown escaped: a path cannot break the line it is written on.
  EXPECT_EQ(back->where(2), "odd\\\\name\\nx:12:5");
  ASSERT_NE(back->nameOf("\t"), nullptr);
  EXPECT_EQ(*back->nameOf("\t"), "done");
  // A label the map does not name gives a null pointer, so callers must test before they
  // dereference.
  EXPECT_EQ(back->nameOf(" "), nullptr);
}

TEST(SourceMap, NamedCellsAndConstantsMakeAVersionTwoMap) {
  quorin::srcmap::SourceMap map;
  map.program = {3, 0x1ull};
  // -4611686018427387904 is minus 2 to the 62nd, the lowest value used here, and it must survive
  // writing and reading. The flag tells a cell from a constant.
  map.values = {{"j", true, 2}, {"lowest", false, -4611686018427387904}, {"n", false, 10}};
  const std::string text = quorin::srcmap::write(map);
  // The version is raised to 2 only when there are names to write. A map without them stays at
  // version 1, as the test above shows. The hash is padded with zeros to 16 digits.
  EXPECT_EQ(text,
            "quorin-map 2\n"
            "program 3 0000000000000001\n"
            "name j cell 2\n"
            "name lowest constant -4611686018427387904\n"
            "name n constant 10\n");
  std::string error;
  const auto back = quorin::srcmap::read(text, error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->values.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(back->values[k].name, map.values[k].name);
    EXPECT_EQ(back->values[k].cell, map.values[k].cell);
    EXPECT_EQ(back->values[k].value, map.values[k].value);
  }
}

TEST(SourceMap, MalformedMapsAreRefusedWithTheLine) {
  namespace m = quorin::srcmap::msg;
  const std::string head = "quorin-map 1\nprogram 10 0000000000000000\n";
  // Reading stops at the first bad line and names it. Positions must rise strictly, so a repeat is
  // refused like a step back, and file numbers start at 0. With 10 bytes, position 10 is already
  // too far. 18446744073709551615 still fits in 64 bits and is refused as beyond the program,
  // while one more does not fit and is a malformed line. Bytes such as \x1b are quoted in escaped
  // form.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "line 1: " + std::string(m::kNotAMap)},
      {"quorin-map\n", "line 1: " + std::string(m::kNotAMap)},
      {"quorin-map 3\nprogram 1 0000000000000000\n", "line 1: " + std::string(m::kOtherVersion)},
      // Names of cells and constants come with version 2 only, each once.
      {head + "name j cell 2\n", "line 3: " + std::string(m::kUnknownLine) + "name j cell 2"},
      {"quorin-map 2\nprogram 10 0000000000000000\nname j cell -2\n", "line 3: " + std::string(m::kBadName)},
      {"quorin-map 2\nprogram 10 0000000000000000\nname j var 2\n", "line 3: " + std::string(m::kBadName)},
      {"quorin-map 2\nprogram 10 0000000000000000\nname k constant 4611686018427387904\n",
       "line 3: " + std::string(m::kBadName)},
      {"quorin-map 2\nprogram 10 0000000000000000\nname j cell 2\nname j constant 3\n",
       "line 4: " + std::string(m::kValueNamedTwice) + "j"},
      {"quorin-map 1\n", "line 2: " + std::string(m::kNoProgramLine)},
      {"quorin-map 1\nprogram 1 00\n", "line 2: " + std::string(m::kNoProgramLine)},
      {head + "file 1 a\n", "line 3: " + std::string(m::kBadFile)},
      {head + "file 0 a\\q\n", "line 3: " + std::string(m::kBadFile)},
      {head + "pos 0 0 1 1\n", "line 3: " + std::string(m::kUnknownFile)},
      {head + "file 0 a\npos 0 0 0 1\n", "line 4: " + std::string(m::kBadPos)},
      {head + "file 0 a\npos 3 0 1 1\npos 2 0 1 1\n", "line 5: " + std::string(m::kPosOrder)},
      {head + "label a SX\n", "line 3: " + std::string(m::kBadLabel)},
      {head + "label a-b S\n", "line 3: " + std::string(m::kBadLabel)},
      {head + "extra 1\n", "line 3: " + std::string(m::kUnknownLine) + "extra 1"},
      {head + "extra\x1b[2J\n", "line 3: " + std::string(m::kUnknownLine) + "extra\\x1b[2J"},
      // A position beyond the program's bytes, however large.
      {head + "file 0 a\npos 10 0 1 1\n", "line 4: " + std::string(m::kPosBeyondProgram) + "10"},
      {head + "file 0 a\npos 18446744073709551615 0 1 1\n", "line 4: " + std::string(m::kPosBeyondProgram) + "10"},
      {head + "file 0 a\npos 18446744073709551616 0 1 1\n", "line 4: " + std::string(m::kBadPos)},
      {head + "file 0 a\npos 2 0 1 1\npos 2 0 1 1\n", "line 5: " + std::string(m::kPosOrder)},
      {head + "label x S\nlabel y T\nlabel x T\n", "line 5: " + std::string(m::kLabelNamedTwice) + "x"},
  };
  for (const auto& [text, error] : cases) {
    std::string got;
    // The whole message is compared below, so each case fixes the line number, the kind of
    // complaint and any quoted text together.
    EXPECT_FALSE(quorin::srcmap::read(text, got)) << text;
    EXPECT_EQ(got, error) << text;
  }
}

TEST(SourceMap, TheDisassemblerUsesItsNamesAndLines) {
  const char* text = "Push 3\nLabel loop\n  Dup\n  If Zero done\n  Jump loop\nLabel done\nJump \"\"\n";
  const Assembly a = assemble(text);
  ASSERT_TRUE(a.ok());
  const quorin::srcmap::SourceMap map = quorin::asmtext::sourceMap(a, "c.qasm");
  quorin::distext::Options options;
  // Options keeps a pointer, so the map has to outlive every disassemble call that uses these
  // options.
  options.map = &map;
  // Each line gains its place in the assembly as a comment, and labels known to the map appear
  // under their source names. The label "" has no name there and is shown in quotes. The closing
  // line belongs to no instruction and gets no place.
  EXPECT_EQ(disassemble(a.program, options).listing,
            "0: Push 3  # c.qasm:1:1\n"
            "1: Label loop  # c.qasm:2:1\n"
            "2: Dup  # c.qasm:3:3\n"
            "3: If Zero done  # c.qasm:4:3\n"
            "4: Jump loop  # c.qasm:5:3\n"
            "5: Label done  # c.qasm:6:1\n"
            "6: Jump \"\"  # c.qasm:7:1\n"
            "# the text ends at byte offset " + std::to_string(a.program.size()) + " after 7 instructions\n");
  // The named listing assembles back to the very same program.
  EXPECT_EQ(assembled(disassemble(a.program, options).listing), a.program);
  // With -n as well, labels the map does not name get generated names.
  options.names = true;
  EXPECT_NE(disassemble(a.program, options).listing.find("6: Jump undefined1  # c.qasm:7:1\n"), std::string::npos);
}

// ---------------------------------------------------------------- quorin-dis

// What quorin-asm makes of quorin-dis's listing of `program`.
std::string roundTrip(const std::string& program, bool names = false) {
  // Without names, labels are listed by their own tokens and the result can be compared with the
  // program. With names, the assembler picks tokens for L1, L2 and so on, which may differ from
  // the original labels, so callers then compare listings instead.
  Disassembly d = disassemble(program, {names});
  Assembly a = assemble(d.listing);
  EXPECT_TRUE(a.ok()) << "the listing does not assemble:\n"
                      << d.listing << (a.errors.empty() ? "" : a.errors[0].message);
  return a.program;
}

// Puts comment bytes of every kind between the tokens of a program.
std::string withComments(const std::string& program) {
  // None of these bytes is a space, a tab or a line feed, so the program's meaning is unchanged.
  // They cover carriage return, vertical tab, form feed, bytes above 127 and, with the empty
  // string, two tokens side by side.
  const char* comments[] = {"\r", "comment!", "#\x80\xff", "", "\xc3\xa9\x0b\x0c"};
  std::string out = "header:";
  std::size_t k = 0;
  for (char c : program) {
    out.push_back(c);
    // The pieces are used in turn, and the 5 must stay equal to the number of entries in the
    // array.
    out += comments[k++ % 5];
  }
  return out + "trailer";
}

TEST(DisRoundTrip, TheListingAssemblesToTheSameTokens) {
  // Forms the assembler would not write for a number are given as tokens. SSSSSTSTL, for example,
  // is Push with the digits 00101, and writing it as "Push 5" would lose the leading zeros. The
  // big numbers are 2 to the 100th and minus 2 to the 200th. The broken and empty texts are here
  // because a listing must keep every token even where decoding stops.
  std::vector<std::pair<std::string, std::string>> programs = {
      {"every form", assembled(kEveryKindOfLine)},
      {"big numbers",
       assembled("Push 1267650600228229401496703205376\nPush -1606938044258990275541962092341162602522202993782792835301376\n"
                 "Push 0\nPush -1\nEnd")},
      {"leading zero digits", stl("SSSSSTSTL") + stl("LLL")},
      {"minus zero", stl("SSTL") + stl("SSTSL")},
      {"minus zero with zero digits", stl("SSTSSL")},
      {"push without a sign", stl("SSL") + stl("TLST") + stl("LLL")},
      {"labels of every kind", assembled("Label \"\"\nLabel \" \"\nLabel \"\\t\"\nLabel \"\\t \\t  \"\n"
                                         "Call \"\\t \\t  \"\nJump \"\"\nIf Zero \" \"\nIf Negative \"\\t\"\nReturn")},
      {"unrecognised after a push", stl("SSSTL") + stl("ST") + stl("LLLSSTL")},
      {"text ends inside an opcode", stl("SSSTL") + stl("TS")},
      {"number cut off", stl("LLL") + stl("SSSTTS")},
      {"label cut off", stl("LSS") + stl("TSTS")},
      {"lone line feed at the end", stl("LLL") + stl("L")},
      {"end then garbage", stl("LLL") + stl("TTLSTTL")},
      {"empty", ""},
      {"comment only", "no tokens in here"},
  };
  // The examples enter as their committed program files, so this test does not depend on
  // assembling them first.
  for (const std::string& name : kExamples) programs.emplace_back(name, readFile(examplePath(name, ".qr")));
  for (const auto& [name, program] : programs) {
    // The assembled listing holds tokens only, so it is compared with the filtered program and not
    // with the program itself.
    EXPECT_EQ(roundTrip(program), tokensOf(program)) << name;
    const std::string commented = withComments(program);
    // Checks the helper first: if the added bytes held a token, the comparison below would say
    // nothing about the disassembler.
    ASSERT_EQ(tokensOf(commented), tokensOf(program));
    EXPECT_EQ(roundTrip(commented), tokensOf(program)) << name << ", with comments";
  }
}

TEST(DisListing, EachPositionIsOneNumberedLineInTheShownForm) {
  const std::string program = assembled(
      "Push 72\nPush -3\nDup\nInfix Times\nLabel \" \\t\"\nIf Negative \" \\t\"\nCall \"\"\nReadNum\nEnd");
  // Two comment bytes are put in front, so the closing line must count them and give the program's
  // size plus 2.
  const Disassembly d = disassemble("ab" + program);
  EXPECT_EQ(d.listing,
            "0: Push 72\n"
            "1: Push (-3)\n"
            "2: Dup\n"
            "3: Infix Times\n"
            "4: Label \" \\t\"\n"
            "5: If Negative \" \\t\"\n"
            "6: Call \"\"\n"
            "7: ReadNum\n"
            "8: End\n"
            "# the text ends at byte offset " + std::to_string(program.size() + 2) + " after 9 instructions\n");
  // Stop::End means that the whole text was decoded, not that an End instruction was reached.
  EXPECT_EQ(d.stop, Stop::End);
  EXPECT_EQ(d.instructions, 9u);
}

TEST(DisListing, OffsetsGiveEachInstructionsPlaceInTheProgramFile) {
  // Comment bytes before and between the instructions: Push -0 at byte 2,
  // Return at byte 7 (line 2, column 2), then a line feed the text cuts off.
  const std::string text = "ab  \t\nc\n\t\n\n\n";
  quorin::distext::Options options;
  options.offsets = true;
  EXPECT_EQ(disassemble(text, options).listing,
            "0: raw SS TL  # byte 2, line 1, column 3: Push 0, written with a minus sign\n"
            "1: Return  # byte 7, line 2, column 2\n"
            "2: raw LL  # not an instruction: the tokens from byte offset 10 to the end\n"
            "# decoding stops at position 2: Unrecognised input at byte offset 12 (line 6, column 1): the text ends "
            "inside the opcode L L\n");
  // With a map, the assembly's place comes first.
  const Assembly a = assemble("Push 1\n  End\n");
  const quorin::srcmap::SourceMap map = quorin::asmtext::sourceMap(a, "e.qasm");
  options.map = &map;
  EXPECT_EQ(disassemble(a.program, options).listing,
            "0: Push 1  # e.qasm:1:1; byte 0, line 1, column 1\n"
            "1: End  # e.qasm:2:3; byte 5, line 2, column 1\n"
            "# the text ends at byte offset 8 after 2 instructions\n");
}

// The listing of a program file (read twice from the disk) and of a program
// from a pipe (held without its long comment runs) is the listing of the
// same bytes in memory, offsets, lines and columns included.
TEST(DisReaders, AFileAndAPipeListAsTheTextInMemory) {
  // Long enough that a file has to be read in several pieces and that the text does not fit in a
  // pipe's usual buffer.
  const std::string longComment(100000, 'x');
  // Long comments stand before, between and after the tokens, and around each way decoding can
  // stop, so that lost comment bytes would show up in the offsets.
  std::vector<std::string> texts = {
      "",
      longComment,
      longComment + stl("SSSTL") + longComment + "\n" + longComment + stl("TLST") + longComment,
      stl("SSSTL") + longComment + stl("ST") + longComment + stl("LLL"),     // unrecognised
      longComment + stl("LLL") + longComment + stl("TL") + longComment,      // ends inside an opcode
      stl("LSS") + longComment + stl("ST") + std::string(17, '#'),          // cut-off label
      withComments(readFile(examplePath("primes", ".qr"))),
  };
  char path[] = "/tmp/quorin-dis-readers-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  for (bool names : {false, true}) {
    quorin::distext::Options options;
    options.names = names;
    // Offsets are on in both rounds, since they are what a reader that skips comments could get
    // wrong.
    options.offsets = true;
    for (const std::string& text : texts) {
      const Disassembly inMemory = disassemble(text, options);
      {
        // The stream lives in its own block so that it is flushed and closed before the file is
        // read below.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
      }
      std::string fromFile;
      Disassembly d;
      std::string error;
      // The listing arrives in pieces through the callback, and only their concatenation is meant
      // to equal the listing made in memory.
      ASSERT_TRUE(quorin::distext::disassembleFile(path, options, [&](std::string_view piece) { fromFile += piece; },
                                                   d, error));
      EXPECT_EQ(fromFile, inMemory.listing);
      EXPECT_EQ(d.reason, inMemory.reason);

      int pipeFds[2];
      ASSERT_EQ(::pipe(pipeFds), 0);
      // The writer needs its own thread: a write to a full pipe blocks until someone reads, so
      // writing 100000 bytes here before reading would never finish. It closes its end when done,
      // which is how the reader learns that the text is over.
      std::thread writer([&] {
        std::size_t done = 0;
        while (done < text.size()) {
          // A write to a pipe may take only part of the data, so the loop goes on from where the
          // last one stopped.
          const ssize_t n = ::write(pipeFds[1], text.data() + done, text.size() - done);
          if (n <= 0) break;
          done += static_cast<std::size_t>(n);
        }
        ::close(pipeFds[1]);
      });
      quorin::distext::HeldProgram held;
      ASSERT_TRUE(quorin::distext::readProgram(pipeFds[0], held, error)) << error;
      writer.join();
      ::close(pipeFds[0]);
      // The held text is bounded by the number of tokens and not by the input. The text of 100000
      // comment bytes has no token, so at most 16 bytes of it may be kept.
      EXPECT_LE(held.text.size(), tokensOf(text).size() * 17 + 16);
      // The id must still be that of every byte that came through the pipe, the dropped ones
      // included, or a source map would not match the program.
      EXPECT_EQ(held.id, quorin::srcmap::idOf(text));
      std::string fromPipe;
      const Disassembly p = quorin::distext::disassembleHeld(held, options, [&](std::string_view piece) { fromPipe += piece; });
      EXPECT_EQ(fromPipe, inMemory.listing);
      // The stop is given in terms of the original input, although the held text is much shorter.
      EXPECT_EQ(p.offset, inMemory.offset);
      EXPECT_EQ(p.line, inMemory.line);
      EXPECT_EQ(p.column, inMemory.column);
    }
  }
  ::unlink(path);
}

TEST(DisListing, NumbersAreAlignedOnTheColon) {
  std::string text;
  // Eleven instructions have the positions 0 to 10, just enough for a second digit.
  for (int i = 0; i < 11; ++i) text += "Dup\n";
  const Disassembly d = disassemble(assembled(text));
  // The width is that of the largest position, so 0 gets a blank in front. The ninth character is
  // the blank that begins the next line.
  EXPECT_EQ(d.listing.substr(0, 9), " 0: Dup\n ");
  EXPECT_NE(d.listing.find("\n10: Dup\n"), std::string::npos);
}

TEST(DisListing, PushesThatTheirFormWouldNotGiveBackAreRawLines) {
  // "Push 5" would assemble to SSSTSTL, seven bytes instead of the nine here. The raw line keeps
  // the exact tokens, and its comment says what they mean. The three pushes take 9, 4 and 3 bytes,
  // which gives the end at 16.
  const Disassembly d = disassemble(stl("SSSSSTSTL") + stl("SSTL") + stl("SSL"));
  EXPECT_EQ(d.listing,
            "0: raw SS SSSTSTL  # Push 5, written with leading zero digits\n"
            "1: raw SS TL  # Push 0, written with a minus sign\n"
            "2: raw SS L  # Push without a sign: a run that needs its value fails with \"Prelude.last: empty list\"\n"
            "# the text ends at byte offset 16 after 3 instructions\n");
  // A Push without a sign does not stop the decoding. Only a run that needs its value fails.
  EXPECT_EQ(d.stop, Stop::End);
}

TEST(DisStops, AnUnrecognisedOpcodeIsReportedAtItsOffendingToken) {
  // Push 1 at bytes 2 to 5, then space (8) and tab (9): no opcode begins S T.
  const std::string text = "ab" + stl("SSTL") + "cd" + stl("ST") + "ef" + stl("LLL");
  const Disassembly d = disassemble(text);
  EXPECT_EQ(d.stop, Stop::Unrecognised);
  EXPECT_EQ(d.instructions, 1u);
  EXPECT_EQ(d.offset, 9u);
  EXPECT_EQ(d.line, 2u);
  EXPECT_EQ(d.column, 4u);
  EXPECT_EQ(d.reason, "position 1: Unrecognised input at byte offset 9 (line 2, column 4): no opcode begins with S T");
  // The raw line begins at byte 8, the start of the failed opcode and not the offending token, and
  // takes all the tokens that remain. The comment bytes "ef" between them are left out.
  EXPECT_NE(d.listing.find("1: raw STLLL  # not an instruction: the tokens from byte offset 8 to the end\n"),
            std::string::npos)
      << d.listing;
}

TEST(DisStops, TheTextEndingInsideAnOpcodeIsReportedAtTheEnd) {
  const Disassembly d = disassemble(stl("LLL") + stl("TL") + "xyz");
  EXPECT_EQ(d.stop, Stop::Unrecognised);
  EXPECT_EQ(d.instructions, 1u);
  // Three tokens, two tokens and the three comment bytes make 8. The end of the text is meant, not
  // the end of the last token at 5.
  EXPECT_EQ(d.offset, 8u);
  EXPECT_NE(d.reason.find("at byte offset 8"), std::string::npos) << d.reason;
  EXPECT_NE(d.reason.find("the text ends inside the opcode T L"), std::string::npos) << d.reason;
}

TEST(DisStops, ACutOffNumberNamesItsFailure) {
  const Disassembly d = disassemble(stl("SSSTL") + stl("SSSTT"));
  EXPECT_EQ(d.stop, Stop::CutOffNumber);
  // A Push with a cut-off number has a complete opcode and is counted, whereas the tokens of an
  // unrecognised opcode are not.
  EXPECT_EQ(d.instructions, 2u);
  EXPECT_EQ(d.offset, 10u);
  EXPECT_NE(d.reason.find("position 1: the number literal of this Push runs to the end of the text at byte offset 10"),
            std::string::npos)
      << d.reason;
  EXPECT_NE(d.reason.find("Input:104: Non-exhaustive patterns in function parseNum'"), std::string::npos);
  EXPECT_NE(d.listing.find("1: raw SS STT  # Push whose number literal the end of the text cuts off\n"),
            std::string::npos)
      << d.listing;
}

TEST(DisStops, ACutOffLabelNamesItsFailure) {
  const Disassembly d = disassemble(stl("LST") + stl("TS"));
  // LST is a complete Call, so the missing line feed after its label T S is a cut-off label and
  // not an unrecognised opcode.
  EXPECT_EQ(d.stop, Stop::CutOffLabel);
  EXPECT_EQ(d.instructions, 1u);
  EXPECT_NE(d.reason.find("label literal of this Call"), std::string::npos) << d.reason;
  EXPECT_NE(d.reason.find("Input:110: Non-exhaustive patterns in function parseStr'"), std::string::npos);
}

TEST(DisNames, LabelsAreNamedByTheirFirstDefinition) {
  const std::string program =
      assembled("Jump \"\\t\"\nLabel \" \"\nLabel \"\\t\"\nCall \" \"\nIf Zero \"  \"\nLabel \"\\t\"\nJump \"  \\t\"\n"
                "If Negative \"  \"");
  // Defined labels are numbered in the order of their first Label lines, so the space is L1 and
  // the tab L2, although the tab is jumped to first. The second Label of the tab keeps L2. Targets
  // without a definition have their own count in order of first use, and the last line finds
  // undefined1 again.
  const Disassembly d = disassemble(program, {true});
  // Cuts off the closing comment line, so that only the instructions are compared.
  EXPECT_EQ(d.listing.substr(0, d.listing.rfind("# ")),
            "0: Jump L2\n"
            "1: Label L1\n"
            "2: Label L2\n"
            "3: Call L1\n"
            "4: If Zero undefined1\n"
            "5: Label L2\n"
            "6: Jump undefined2\n"
            "7: If Negative undefined1\n");
}

TEST(DisNames, TheNamedListingOfItsOwnAssemblyIsTheSame) {
  for (const std::string& name : kExamples) {
    const std::string program = readFile(examplePath(name, ".qr"));
    const std::string listing = disassemble(program, {true}).listing;
    // The reassembled program may use other tokens for its labels, but its naming must come out
    // the same, as names depend only on the order of definitions and uses.
    const std::string again = disassemble(roundTrip(program, true), {true}).listing;
    // The same lines but the last, which gives the text's length.
    EXPECT_EQ(again.substr(0, again.rfind("# ")), listing.substr(0, listing.rfind("# "))) << name;
    // Every other example must contain a Label, so the comparison above is known to have covered
    // named labels and not only lines without any.
    if (name != "hello") {
      EXPECT_NE(listing.find("Label L"), std::string::npos) << name;
    }
  }
}

TEST(Examples, TheCommittedProgramsAreTheirAssembly) {
  // Compared byte for byte, without filtering, against the plain output with no listing text.
  // After a change to an example or to what the assembler writes, the .qr files have to be made
  // again.
  for (const std::string& name : kExamples)
    EXPECT_EQ(readFile(examplePath(name, ".qr")), assembled(readFile(examplePath(name, ".qasm")))) << name;
}

}  // namespace
