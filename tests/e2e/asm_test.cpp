// quorin-asm: the textual form of every instruction assembles to exactly
// that instruction's tokens, and decoding those tokens shows the same text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isa/tokens.hpp"
#include "assembler.hpp"
#include "front/decoder.hpp"
#include "front/tokeniser.hpp"
#include "isa/instruction.hpp"
#include "isa/labels.hpp"

namespace {

using quorin::asmtext::assemble;
using quorin::asmtext::Assembly;

// Source bytes written with the token letters A (space), B (tab), C (line feed).
std::string tokens(std::string_view letters) {
  return quorin::charsOfLetters(letters);
}

// A failed assembly is recorded with EXPECT, not ASSERT, because gtest's ASSERT macros return
// without a value and cannot stand in a function that returns a string. The caller therefore
// carries on with whatever program came back.
std::string assembled(std::string_view text) {
  Assembly a = assemble(text);
  EXPECT_TRUE(a.ok()) << "for: " << text << "\nfirst error: "
                      << (a.errors.empty() ? "" : a.errors[0].message);
  return a.program;
}

// The three vectors grow together, so one index means the same instruction in each of them. When
// decoding stops early they hold the instructions before the failure, and clean is false.
struct Decoding {
  std::vector<std::string> shown;
  std::vector<quorin::LabelId> labels;  // one per instruction
  std::vector<std::string> labelNames;  // one per instruction, "" when none
  bool clean = true;                    // every position decoded, none cut off
};

// Decodes a whole program with the interpreter's decoder.
Decoding decodeAll(const std::string& program) {
  quorin::Tokeniser tokeniser(program);
  // The decoder and the calls to show and name below must share this one table, since a label id
  // is turned back into its text through it.
  quorin::LabelTable table;
  quorin::Decoder decoder(tokeniser, table);
  Decoding d;
  for (;;) {
    quorin::Decoded next = decoder.next();
    // The end of the program is tested first because it is the one stop that leaves clean true.
    // Any other undecoded status, or an instruction that was cut off, clears it.
    if (next.status == quorin::DecodeStatus::EndOfProgram) break;
    if (next.status != quorin::DecodeStatus::Decoded || next.cutOff) {
      d.clean = false;
      break;
    }
    d.shown.push_back(quorin::show(next.instr, table));
    bool hasLabel = quorin::info(next.instr.op).arg == quorin::ArgKind::Label;
    // An instruction without a label still gets an entry, which keeps the indexes of the vectors
    // aligned.
    d.labels.push_back(hasLabel ? next.instr.label : quorin::kBrokenLabel);
    d.labelNames.push_back(hasLabel ? table.name(next.instr.label) : std::string());
    // Release comes after show, which still needs the pushed value to write its text. Only Push
    // carries such a value, so the opcode is checked first.
    if (next.instr.op == quorin::Opcode::Push) quorin::release(next.instr.pushValue());
  }
  return d;
}

struct RoundTrip {
  const char* text;     // the line given to the assembler
  std::string letters;  // its tokens as A B C
  const char* shown;    // the textual form of the decoded instruction
};

const std::string kTwoTo100 = "1267650600228229401496703205376";

// Push 42 is AA for the instruction, A for plus, BABABA for binary 101010 and C as the end; zero
// has no digits at all, hence AAAC. Label characters stand in reverse: the label space-tab-tab
// after If Zero gives CBA, then BBA, then C.
std::vector<RoundTrip> roundTrips() {
  return {
      {"Push 0", "AAAC", "Push 0"},
      {"Push 42", "AAABABABAC", "Push 42"},
      {"Push (-7)", "AABBBBC", "Push (-7)"},
      {"Push -7", "AABBBBC", "Push (-7)"},
      {"Push -0", "AAAC", "Push 0"},
      {"Push 0007", "AAABBBC", "Push 7"},
      {"Dup", "ACA", "Dup"},
      {"Swap", "ACB", "Swap"},
      {"Discard", "ACC", "Discard"},
      {"Infix Plus", "BAAA", "Infix Plus"},
      {"Infix Minus", "BAAB", "Infix Minus"},
      {"Infix Times", "BAAC", "Infix Times"},
      {"Infix Divide", "BABA", "Infix Divide"},
      {"Infix Modulo", "BABB", "Infix Modulo"},
      {"Store", "BBA", "Store"},
      {"Retrieve", "BBB", "Retrieve"},
      {"Label \"\"", "CAAC", "Label \"\""},
      {"Call \" \"", "CABAC", "Call \" \""},
      // The label tab-space stands in the source as space then tab.
      {"Jump \"\\t \"", "CACABC", "Jump \"\\t \""},
      {"If Zero \" \\t\\t\"", "CBABBAC", "If Zero \" \\t\\t\""},
      {"If Negative \"\\t \"", "CBBABC", "If Negative \"\\t \""},
      {"Return", "CBC", "Return"},
      {"OutputChar", "BCAA", "OutputChar"},
      {"OutputNum", "BCAB", "OutputNum"},
      {"ReadChar", "BCBA", "ReadChar"},
      {"ReadNum", "BCBB", "ReadNum"},
      {"End", "CCC", "End"},
  };
}

TEST(AssemblerRoundTrip, EachFormGivesItsExactTokens) {
  for (const RoundTrip& r : roundTrips()) EXPECT_EQ(assembled(r.text), tokens(r.letters)) << r.text;
}

TEST(AssemblerRoundTrip, EachFormDecodesToTheInstructionItShows) {
  for (const RoundTrip& r : roundTrips()) {
    Decoding d = decodeAll(assembled(r.text));
    EXPECT_TRUE(d.clean) << r.text;
    // This has to be an ASSERT, since the next line reads element 0. It also shows that one line
    // of text gives one instruction, not several.
    ASSERT_EQ(d.shown.size(), 1u) << r.text;
    EXPECT_EQ(d.shown[0], r.shown) << r.text;
  }
}

TEST(AssemblerRoundTrip, EveryOpcodeOfTheTableIsCovered) {
  std::vector<std::string> seen;
  // The at(0) call throws if nothing was decoded, which fails the test instead of reading past an
  // empty vector.
  for (const RoundTrip& r : roundTrips()) seen.push_back(decodeAll(assembled(r.text)).shown.at(0));
  for (const quorin::OpcodeInfo& op : quorin::kOpcodeInfo) {
    bool found = false;
    // A match at position 0 is enough because the shown form may go on with an operand: "Push 0"
    // covers the table's "Push".
    for (const std::string& s : seen) found = found || s.rfind(op.text, 0) == 0;
    EXPECT_TRUE(found) << "no round trip for " << op.text;
  }
}

TEST(AssemblerNumbers, LargeMagnitudesAreExactInBothSigns) {
  // In binary this is a 1 followed by one hundred 0s. Both signs use the same digits, and only the
  // sign token before them changes from A to B.
  std::string magnitude = "B" + std::string(100, 'A');  // 2 to the power 100
  EXPECT_EQ(assembled("Push " + kTwoTo100), tokens("AAA" + magnitude + "C"));
  EXPECT_EQ(assembled("Push (-" + kTwoTo100 + ")"), tokens("AAB" + magnitude + "C"));
  EXPECT_EQ(decodeAll(assembled("Push " + kTwoTo100)).shown.at(0), "Push " + kTwoTo100);
  EXPECT_EQ(decodeAll(assembled("Push -" + kTwoTo100)).shown.at(0), "Push (-" + kTwoTo100 + ")");
}

TEST(AssemblerNumbers, SeventyOneBitsRoundTrip) {
  // 2 to the power 70, minus 1: seventy 1 digits.
  const std::string value = "1180591620717411303423";
  EXPECT_EQ(assembled("Push " + value), tokens("AAA" + std::string(70, 'B') + "C"));
  EXPECT_EQ(decodeAll(assembled("Push -" + value)).shown.at(0), "Push (-" + value + ")");
}

// Entries 0 and 1 are the bare labels, 2 and 3 the quoted ones, 4 the jump to a and 5 the call of
// b. The assertions below rely on that order.
TEST(AssemblerLabels, BareNamesAreConsistentAndNeverCollide) {
  Decoding d = decodeAll(assembled(
      "Label a\n"
      "Label b\n"
      "Label \"\\t\"\n"
      "Label \" \\t\"\n"
      "Jump a\n"
      "Call b\n"));
  ASSERT_TRUE(d.clean);
  ASSERT_EQ(d.labels.size(), 6u);
  EXPECT_EQ(d.labels[0], d.labels[4]);  // a and a
  EXPECT_EQ(d.labels[1], d.labels[5]);  // b and b
  EXPECT_NE(d.labels[0], d.labels[1]);
  for (int bare : {0, 1}) {
    for (int quoted : {2, 3}) EXPECT_NE(d.labels[bare], d.labels[quoted]);
    // Longer than any quoted label of the file, made of spaces and tabs.
    EXPECT_GT(d.labelNames[bare].size(), 2u);
    // Finding no other character means the generated name can be written with label tokens, which
    // are only spaces and tabs.
    EXPECT_EQ(d.labelNames[bare].find_first_not_of(" \t"), std::string::npos);
  }
}

TEST(AssemblerLabels, BareNamesNeedNoQuotedLabels) {
  Decoding d = decodeAll(assembled("Label only\nJump only\n"));
  ASSERT_EQ(d.labels.size(), 2u);
  EXPECT_EQ(d.labels[0], d.labels[1]);
  // An empty name would be the same label as one written Label "", so a bare name must get at
  // least one character even when there is nothing to avoid.
  EXPECT_FALSE(d.labelNames[0].empty());
}

TEST(AssemblerDirectives, RawTokensAndBytesAreCopied) {
  EXPECT_EQ(assembled("raw S T L"), " \t\n");
  EXPECT_EQ(assembled("raw ABC STL"), " \t\n \t\n");
  EXPECT_EQ(assembled("raw S\nraw T"), " \t");
  // The # inside the quotes is data and does not start a comment, and \xFF takes exactly two hex
  // digits.
  EXPECT_EQ(assembled("bytes \"x\\r\\n\\xFF#\\\"\""), "x\r\n\xFF#\"");
}

TEST(AssemblerDirectives, CommentsAndBlankLinesGiveNothing) {
  // Only End gives tokens here. The comment after it is dropped, and so is the #! line, which the
  // assembler treats like any other comment.
  EXPECT_EQ(assembled("# a comment\n\n   \t\nEnd # after End\n#! stdout \"x\"\n"), tokens("CCC"));
  EXPECT_EQ(assembled(""), "");
}

struct BadLine {
  const char* text;
  int line;
  int column;
};

// The column usually marks the start of the bad operand, even when the fault lies inside its
// quotes. A bare "Push" is reported at 5, just past the word, while "raw" and "bytes x" are
// reported at the directive itself.
TEST(AssemblerErrors, BadLinesAreReportedWithTheirPlace) {
  const BadLine cases[] = {
      {"Dupe", 1, 1},
      {"End\n  Push x", 2, 8},
      {"Push", 1, 5},
      {"Push 1 2", 1, 8},
      {"Dup 1", 1, 5},
      {"Infix Power", 1, 7},
      {"Label \"a\"", 1, 7},
      {"Label a-b", 1, 7},
      {"Label \"\\n\"", 1, 7},
      {"Jump \"open", 1, 6},
      {"raw S Q", 1, 7},
      {"raw", 1, 1},
      {"bytes x", 1, 1},
      {"Push (-)", 1, 6},
      {"Push 1e3", 1, 6},
  };
  for (const BadLine& b : cases) {
    Assembly a = assemble(b.text);
    // Exactly one error is required, so a single mistake must not set off a second report.
    ASSERT_EQ(a.errors.size(), 1u) << b.text;
    EXPECT_EQ(a.errors[0].line, b.line) << b.text;
    EXPECT_EQ(a.errors[0].column, b.column) << b.text;
    EXPECT_FALSE(a.errors[0].message.empty()) << b.text;
  }
}

TEST(AssemblerErrors, EveryBadLineOfAFileIsReported) {
  Assembly a = assemble("Dupe\nEnd\nSwap 3\n");
  ASSERT_EQ(a.errors.size(), 2u);
  EXPECT_EQ(a.errors[0].line, 1);
  EXPECT_EQ(a.errors[1].line, 3);
}

}  // namespace
