// parseNumLine: the number syntax of a ReadNum line, accepted and refused,
// whole or fed in pieces, and the Integer that an accepted line denotes.
#include "console/parse_num_line.hpp"
#include "numbers/integer_text.hpp"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vm/number_of_line.hpp"

namespace quorin {
namespace {

using Status = NumLineStatus;

struct Case {
  std::string input;
  Status status;
  std::string value;  // decimal text of the result; only for Ok
};

std::string repeat(std::string_view unit, std::size_t times) {
  std::string s;
  s.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += unit;
  return s;
}

// Shows the bytes of an input in a failure message, escaping the invisible
// ones and shortening long inputs.
std::string visible(const std::string& s) {
  constexpr std::size_t kShown = 48;
  std::string r = "\"";
  for (std::size_t i = 0; i < s.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      r += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      r += buf;
    }
  }
  r += "\"";
  if (s.size() > kShown) r += "... (" + std::to_string(s.size()) + " bytes)";
  return r;
}

std::string status(Status s) {
  switch (s) {
    case Status::Ok: return "Ok";
    case Status::NoParse: return "NoParse";
    case Status::TooLarge: return "TooLarge";
  }
  return "?";
}

struct Mpz {
  mpz_t z;
  Mpz() { mpz_init(z); }
  ~Mpz() { mpz_clear(z); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
};

std::string decimal(mpz_srcptr z) { return integerText(z); }

const std::string kDigits200 = repeat("1234567890", 20);
const std::string kTwoTo200 = "1606938044258990275541962092341162602522202993782792835301376";
const std::string kFiftyDigitExponent = "12345678901234567890123456789012345678901234567890";
constexpr std::size_t kDeep = 100000;

std::vector<Case> cases() {
  const Status Ok = Status::Ok;
  const Status No = Status::NoParse;
  const Status Big = Status::TooLarge;
  return {
      // Plain decimals, white space and signs.
      {"17", Ok, "17"},
      {" 17 ", Ok, "17"},
      {"17\r", Ok, "17"},
      {"17\n", Ok, "17"},
      {"\t\n\v\f\r 17\t\n\v\f\r ", Ok, "17"},
      {"\xA0" "17" "\xA0", Ok, "17"},
      {"-17", Ok, "-17"},
      {"- 17", Ok, "-17"},
      {"-\xA0" "17", Ok, "-17"},
      {"-\n17", Ok, "-17"},
      {"(-17)", Ok, "-17"},
      {"-(17)", Ok, "-17"},
      {"- -17", Ok, "17"},
      {"- - - 5", Ok, "-5"},
      {"-(-(5))", Ok, "5"},
      {"((17))", Ok, "17"},
      {"( 17 )", Ok, "17"},
      {" ( - ( 17 ) ) ", Ok, "-17"},
      {"0", Ok, "0"},
      {"-0", Ok, "0"},
      {"00", Ok, "0"},
      {"007", Ok, "7"},
      // Exponents.
      {"1e3", Ok, "1000"},
      {"1E+3", Ok, "1000"},
      {"1e+3", Ok, "1000"},
      {"25e2", Ok, "2500"},
      {"-25E2", Ok, "-2500"},
      {"0e5", Ok, "0"},
      {"1e0", Ok, "1"},
      {"1e-0", Ok, "1"},
      {"7e-000", Ok, "7"},
      {"1e0003", Ok, "1000"},
      {"1e60", Ok, "1" + std::string(60, '0')},
      {"-1e60", Ok, "-1" + std::string(60, '0')},
      {"123e45", Ok, "123" + std::string(45, '0')},
      {"1e" + std::string(5000, '0') + "3", Ok, "1000"},
      // Hexadecimal and octal.
      {"0x1F", Ok, "31"},
      {"0X1f", Ok, "31"},
      {"0x1Fe", Ok, "510"},
      {"0x1e5", Ok, "485"},
      {"0xdeadBEEF", Ok, "3735928559"},
      {"0x00ff", Ok, "255"},
      {"0x0", Ok, "0"},
      {"-0x10", Ok, "-16"},
      {"0o17", Ok, "15"},
      {"0O17", Ok, "15"},
      {"0o0", Ok, "0"},
      {"(0o777)", Ok, "511"},
      {"0o" + std::string(40, '7'), Ok, "1329227995784915872903807060280344575"},
      // Sizes beyond machine integers.
      {"18446744073709551616", Ok, "18446744073709551616"},
      {"-18446744073709551617", Ok, "-18446744073709551617"},
      {kDigits200, Ok, kDigits200},
      {"000" + kDigits200, Ok, kDigits200},
      {"0x1" + std::string(50, '0'), Ok, kTwoTo200},
      {"-0X1" + std::string(50, '0'), Ok, "-" + kTwoTo200},
      // Deep nesting costs no stack.
      {repeat("(", kDeep) + "5" + repeat(")", kDeep), Ok, "5"},
      {repeat("( ", kDeep) + "5" + repeat(" )", kDeep), Ok, "5"},
      {repeat("- ", kDeep) + "5", Ok, "5"},
      {repeat("- ", kDeep + 1) + "5", Ok, "-5"},
      {repeat("(-", kDeep) + "5" + repeat(")", kDeep), Ok, "5"},
      {repeat("(-", kDeep + 1) + "5" + repeat(")", kDeep + 1), Ok, "-5"},

      // Nothing there.
      {"", No, ""},
      {" ", No, ""},
      {"\t\r\n", No, ""},
      {"\xA0", No, ""},
      {"-", No, ""},
      {"- ", No, ""},
      {"()", No, ""},
      {"(", No, ""},
      {")", No, ""},
      {"-()", No, ""},
      {"(-)5", No, ""},
      // Signs that are not a minus token of their own.
      {"+17", No, ""},
      {"+ 17", No, ""},
      {"--17", No, ""},
      {"-+5", No, ""},
      {"-.5", No, ""},
      {"--(5)", No, ""},
      {"(--5)", No, ""},
      {"- --5", No, ""},
      {"-~5", No, ""},
      {"-:5", No, ""},
      {"-\\5", No, ""},
      {"5-", No, ""},
      {"5 -", No, ""},
      {"(5)-", No, ""},
      {"5-3", No, ""},
      {repeat("-", kDeep) + "5", No, ""},
      // Fractions and negative exponents.
      {"1.0", No, ""},
      {"1.", No, ""},
      {".5", No, ""},
      {"1e-3", No, ""},
      {"100e-2", No, ""},
      {"0e-5", No, ""},
      {"1e-" + kFiftyDigitExponent, No, ""},
      // Numerals cut short or run on.
      {"0x", No, ""},
      {"0X", No, ""},
      {"0xG", No, ""},
      {"0x-1", No, ""},
      {"0x 1", No, ""},
      {"00x1", No, ""},
      {"10x5", No, ""},
      {"0x1F.0", No, ""},
      {"0o", No, ""},
      {"0o8", No, ""},
      {"0o78", No, ""},
      {"0o17e2", No, ""},
      {"0b101", No, ""},
      {"1e", No, ""},
      {"1E", No, ""},
      {"1e+", No, ""},
      {"1e-", No, ""},
      {"1e+-3", No, ""},
      {"1e3e", No, ""},
      {"1e3e3", No, ""},
      {"1e3.5", No, ""},
      {"1 e3", No, ""},
      {"1e 3", No, ""},
      {"1_000", No, ""},
      {"1,000", No, ""},
      {"12a", No, ""},
      {"seventeen", No, ""},
      // More than one number, or unbalanced parentheses.
      {"17 18", No, ""},
      {"12 13", No, ""},
      {"0x1F 0x1F", No, ""},
      {"(5)(5)", No, ""},
      {"5(", No, ""},
      {"(17", No, ""},
      {"17)", No, ""},
      {"(17))", No, ""},
      {"((17)", No, ""},
      {repeat("(", kDeep) + "5" + repeat(")", kDeep - 1), No, ""},
      {repeat("(", kDeep - 1) + "5" + repeat(")", kDeep), No, ""},
      // Bytes that are neither digits nor white space.
      {"\xD9\xA3", No, ""},            // an Arabic-Indic three in UTF-8
      {"\xEF\xBC\x91" "7", No, ""},    // a fullwidth one in UTF-8
      {"\x85" "17", No, ""},           // 133 is not white space
      {"17\xFF", No, ""},
      {std::string("\0" "17", 3), No, ""},
      {std::string("17\0", 3), No, ""},
      {std::string("1\0" "7", 3), No, ""},

      // Well formed, but the exponent is over the limit.
      {"1e999999999", Big, ""},
      {"1e" + std::to_string(kMaxDecimalExponent + 1), Big, ""},
      {"1e+" + std::to_string(kMaxDecimalExponent + 1), Big, ""},
      {"1e" + kFiftyDigitExponent, Big, ""},
      {"1e" + std::string(5000, '9'), Big, ""},
      {"1e" + std::string(5000, '0') + std::to_string(kMaxDecimalExponent + 1), Big, ""},
      {"-1e999999999", Big, ""},
      {" ( - 1e999999999 ) ", Big, ""},
      {"0e999999999", Big, ""},
      // ... and malformed lines with such an exponent are still just malformed.
      {"1e999999999 x", No, ""},
      {"1e999999999 1", No, ""},
      {"(1e999999999", No, ""},
      {"1e999999999)", No, ""},
      {"--1e999999999", No, ""},
      {"+1e999999999", No, ""},
      {"1e999999999.5", No, ""},
      {"1e999999999e", No, ""},
      {"1e-999999999", No, ""},
      {"1e-" + std::string(5000, '9'), No, ""},
  };
}

// The verdict on a line fed in pieces of `piece` bytes.
NumLine parsedInPieces(std::string_view line, std::size_t piece) {
  NumLineParser parser;
  for (std::size_t at = 0; at < line.size(); at += piece) parser.feed(line.substr(at, piece));
  return parser.finish();
}

// The decimal text of an Ok line's value.
std::string valueOf(const NumLine& line) {
  Mpz out;
  lineInteger(line, out.z);
  return decimal(out.z);
}

TEST(ParseNumLine, TableOfLines) {
  for (const Case& c : cases()) {
    SCOPED_TRACE("input " + visible(c.input));
    const NumLine got = parseNumLine(c.input);
    ASSERT_EQ(status(got.status), status(c.status));
    if (c.status == Status::Ok) {
      EXPECT_EQ(valueOf(got), c.value);
    } else {
      EXPECT_EQ(got.digits.size(), 0u) << "a refused line keeps its digits";
    }
  }
}

// Lines arrive from the input buffer in pieces: cut anywhere, even inside
// "0x", "e+" or "-(", they give the same verdict and value.
TEST(ParseNumLine, PiecesGiveTheSameVerdict) {
  for (const Case& c : cases()) {
    if (c.input.size() > 6000) continue;  // the deep nestings: byte by byte is slow, not different
    SCOPED_TRACE("input " + visible(c.input));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      const NumLine got = parsedInPieces(c.input, piece);
      ASSERT_EQ(status(got.status), status(c.status));
      if (c.status == Status::Ok) {
        EXPECT_EQ(valueOf(got), c.value);
      }
    }
  }
}

// The digits are packed in words of 19 decimal, 16 hexadecimal or 21 octal
// digits: lengths around those and their multiples come back exactly, with
// the leading zeros dropped.
TEST(ParseNumLine, PackedDigitsComeBackExactly) {
  for (const std::size_t n : {1, 18, 19, 20, 37, 38, 39, 16 * 3, 21 * 3 + 1, 40000, 19 * 32768 + 5}) {
    SCOPED_TRACE(std::to_string(n) + " digits");
    std::string dec, hex, oct;
    for (std::size_t i = 0; i < n; ++i) {
      dec += static_cast<char>('1' + i % 9);
      hex += "123456789abcdef"[i % 15];
      oct += static_cast<char>('1' + i % 7);
    }
    const NumLine d = parseNumLine("000" + dec);
    EXPECT_EQ(d.digits.size(), n);
    EXPECT_EQ(d.digits.text(), dec);
    const NumLine h = parseNumLine("0x00" + hex);
    EXPECT_EQ(h.digits.base(), 16u);
    EXPECT_EQ(h.digits.text(), hex);
    const NumLine o = parseNumLine("0o0" + oct);
    EXPECT_EQ(o.digits.base(), 8u);
    EXPECT_EQ(o.digits.text(), oct);
  }
}

TEST(ParseNumLine, LargestExponentIsBuilt) {
  constexpr std::uint64_t n = kMaxDecimalExponent;
  Mpz out;
  const NumLine line = parseNumLine("1e" + std::to_string(n));
  ASSERT_EQ(status(line.status), status(Status::Ok));
  lineInteger(line, out.z);
  // 10^n has n + 1 decimal digits (GMP may count one too many), and exactly
  // n factors of two.
  const std::size_t digits = mpz_sizeinbase(out.z, 10);
  EXPECT_GE(digits, n + 1);
  EXPECT_LE(digits, n + 2);
  EXPECT_EQ(mpz_scan1(out.z, 0), n);
  EXPECT_EQ(mpz_sgn(out.z), 1);

  EXPECT_EQ(status(parseNumLine("1e" + std::to_string(n + 1)).status), status(Status::TooLarge));
}

// Refused from the exponent's digits alone: a power of ten this large, were
// it computed, would not fit in memory (nor end within the test's limit).
TEST(ParseNumLine, HugeExponentsAreRefusedWithoutComputingThePower) {
  const std::vector<std::string> lines = {"1e999999999", "9e" + std::string(100000, '9'), "1e18446744073709551616",
                                          "1e" + std::string(100000, '0') + "99999999"};
  for (const std::string& line : lines) {
    SCOPED_TRACE("input " + visible(line));
    EXPECT_EQ(status(parseNumLine(line).status), status(Status::TooLarge));
  }
}

// A line's number is converted at once only when it is small; otherwise it
// stays pending, and needing it gives the same Integer.
TEST(ReadNumValue, SmallLinesAreKnownLargeOnesWaitUntilNeeded) {
  struct Line {
    std::string text;
    bool known;
  };
  const Line lines[] = {
      {"17", true},
      {"-" + kDigits200, true},
      {"1e4000", true},
      {"1e5000", false},
      {std::string(4000, '9'), true},
      {std::string(5000, '9'), false},
      {"0x" + std::string(4096, 'f'), true},
      {"0x" + std::string(4097, 'f'), false},
      {"-(0o7" + std::string(6000, '0') + ")", false},
      {"000" + std::string(100000, '0'), true},  // zero, however written
  };
  for (const Line& l : lines) {
    SCOPED_TRACE("input " + visible(l.text));
    const NumLine line = parseNumLine(l.text);
    ASSERT_EQ(status(line.status), status(Status::Ok));
    const std::string want = valueOf(line);
    const Value v = numberOfLine(parseNumLine(l.text));
    EXPECT_EQ(isKnown(v), l.known);
    EXPECT_EQ(isPending(v), !l.known);
    EXPECT_EQ(decimalText(force(v)), want);
    release(v);
  }
}

// Refused lines give their remembered failure, raised only when needed.
TEST(ReadNumValue, RefusedLinesGiveTheirFailure) {
  const std::pair<std::string, Fault> lines[] = {{"12a", Fault::NoParse}, {"1e99999999", Fault::NumberTooLarge}};
  for (const auto& [text, fault] : lines) {
    const Value v = numberOfLine(parseNumLine(text));
    EXPECT_FALSE(isKnown(v));
    try {
      force(v);
      ADD_FAILURE() << "no failure for " << text;
    } catch (const FatalError& e) {
      EXPECT_EQ(renderFatal(e), renderFatal(faultError(fault)));
    }
    release(v);
  }
}

}  // namespace
}  // namespace quorin
