// Decoding on demand: literal values, every unrecognised opcode shape, cut
// off literals, and label search through the program.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "isa/tokens.hpp"
#include "base/messages.hpp"
#include "vm/program.hpp"

namespace quorin {
namespace {

// Source text from token letters: A space, B tab, C line feed, with comment
// bytes between them to show they are skipped.
std::string source(std::string_view letters) {
  std::string text;
  for (const char c : charsOfLetters(letters)) {
    text += c;
    text += "#";
  }
  return text;
}

std::unique_ptr<Program> programOf(std::string_view letters) {
  return std::make_unique<Program>(std::make_unique<Tokeniser>(source(letters)));
}

// What asking for `position` gives: the shown instruction or the failure.
std::string at(Program& p, std::uint32_t position) {
  try {
    p.decodeAt(position);
    return show(p.code()[position], p.labels());
  } catch (const FatalError& e) {
    return "fail: " + renderFatal(e);
  }
}

const std::string kUnrecognised = "fail: " + std::string(msg::kUnrecognisedInput);
const std::string kPastTheEnd = "fail: " + renderFatal(FatalError::errorCall(msg::kIndexTooLarge));

TEST(Decoder, NumberLiterals) {
  struct Case {
    const char* literal;
    const char* shown;
  };
  const Case cases[] = {
      {"AC", "Push 0"},    {"BC", "Push 0"},     {"ABC", "Push 1"},    {"BBC", "Push (-1)"},
      {"ABABC", "Push 5"}, {"BBAC", "Push (-2)"}, {"AAABC", "Push 1"},
      // 70 one-digits: 2^70 - 1, exactly.
      {"ABBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBC",
       "Push 1180591620717411303423"},
      {"BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBC",
       "Push (-1180591620717411303423)"},
      // 2^62, the first value past the inline range.
      {"ABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAC",
       "Push 4611686018427387904"},
  };
  for (const Case& c : cases) {
    auto p = programOf(std::string("AA") + c.literal);
    EXPECT_EQ(at(*p, 0), c.shown) << c.literal;
    EXPECT_EQ(at(*p, 1), kPastTheEnd) << c.literal;
  }
}

TEST(Decoder, EveryOpcodeAndEveryUnrecognisedShape) {
  for (int op = 0; op < kLanguageOpcodes; ++op) {
    const OpcodeInfo& i = kOpcodeInfo[op];
    const std::string arg = i.arg == ArgKind::Number ? "AC" : i.arg == ArgKind::Label ? "C" : "";
    auto p = programOf(std::string(i.tokens) + arg);
    const std::string shown = at(*p, 0);
    EXPECT_EQ(shown.substr(0, i.text.size()), i.text);
  }
  // Starts no opcode has, and every opcode cut short by the end of the text.
  const char* unrecognised[] = {"AB",  "BAC", "BABC", "BBC", "BCAC", "BCBC", "BCC", "CCA",
                                "CCB", "A",   "AC",   "B",   "BA",   "BAA",  "BAB", "BB",
                                "BC",  "BCA", "BCB",  "C",   "CA",   "CB",   "CC"};
  for (const char* tokens : unrecognised) {
    auto p = programOf(tokens);
    EXPECT_EQ(at(*p, 0), kUnrecognised) << tokens;
  }
}

TEST(Decoder, DecodesOnlyAsFarAsAsked) {
  // Push 1, then an unrecognised opcode: position 0 is fine.
  auto p = programOf("AAABC AB");
  EXPECT_EQ(at(*p, 0), "Push 1");
  EXPECT_EQ(p->decodedCount(), 1u);
  EXPECT_EQ(at(*p, 1), kUnrecognised);
  // End followed by anything: nothing after it is examined.
  auto q = programOf("CCC AB");
  EXPECT_EQ(at(*q, 0), "End");
  // The empty program.
  auto e = programOf("");
  EXPECT_EQ(at(*e, 0), kPastTheEnd);
}

TEST(Decoder, CutOffLiteralsFailWhenTheNextPositionIsAsked) {
  auto n = programOf("AAAB");  // Push with an unterminated literal
  EXPECT_EQ(at(*n, 0).substr(0, 4), "fail");  // showing needs the number
  EXPECT_EQ(at(*n, 1), "fail: " + renderFatal(faultError(Fault::ParseNum)));
  auto l = programOf("CAAAB");  // Label with an unterminated literal
  EXPECT_EQ(at(*l, 1), "fail: " + renderFatal(faultError(Fault::ParseStr)));
  auto unsignedPush = programOf("AAC CCC");  // decodes; its value fails when needed
  EXPECT_EQ(at(*unsignedPush, 1), "End");
  EXPECT_EQ(at(*unsignedPush, 0), "fail: " + std::string(msg::kEmptyList));
}

// Searches the label of the first decoded transfer or Label naming it.
std::string find(Program& p, std::string_view label) {
  try {
    for (std::uint32_t i = 0; i < p.decodedCount(); ++i) {
      const Instr& in = p.code()[i];
      if (in.label != kBrokenLabel && info(in.op).arg == ArgKind::Label && p.labels().name(in.label) == label)
        return std::to_string(p.findLabel(in.label));
    }
    return "label not seen";
  } catch (const FatalError& e) {
    return "fail: " + renderFatal(e);
  }
}

TEST(LabelSearch, FirstDefinitionWinsFromAnywhere) {
  // 0 Jump " ", 1 Label "  ", 2 Label " ", 3 Label " ", 4 Label "\t"
  auto p = programOf("CAC AC  CAA AAC  CAA AC  CAA AC  CAA BC");
  p->decodeAt(0);
  EXPECT_EQ(find(*p, " "), "2");
  EXPECT_EQ(p->decodedCount(), 3u);  // the search stopped at the match
  p->decodeAt(4);
  EXPECT_EQ(find(*p, "  "), "1");
  EXPECT_EQ(find(*p, "\t"), "4");
}

TEST(LabelSearch, AMissDecodesToTheEndAndMeetsFailuresOnTheWay) {
  // 0 Jump "\t", 1 Label " ", then the end: undefined.
  auto undefined = programOf("CAC BC CAA AC");
  undefined->decodeAt(0);
  EXPECT_EQ(find(*undefined, "\t"),
            "fail: " + renderFatal(FatalError::userError("Undefined label (\t)")));
  // 0 Jump "\t", 1 Label " ", then an unrecognised opcode.
  auto broken = programOf("CAC BC CAA AC AB");
  broken->decodeAt(0);
  EXPECT_EQ(find(*broken, "\t"), kUnrecognised);
  EXPECT_EQ(find(*broken, " "), "1");  // found before the broken part
  // A Push cut off after the last Label: its literal is scanned on the way.
  auto cut = programOf("CAC BC AAAB");
  cut->decodeAt(0);
  EXPECT_EQ(find(*cut, "\t"), "fail: " + renderFatal(faultError(Fault::ParseNum)));
}

}  // namespace
}  // namespace quorin
