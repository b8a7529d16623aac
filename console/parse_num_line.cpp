// Checking a line that ReadNum read, as its bytes arrive.
//
// Every accepted line has the shape
//
//   { "-" | "(" } numeral { ")" }
//
// with white space anywhere between tokens and exactly as many ")" after the
// numeral as there were "(" before it; a "-" may stand anywhere among the
// opening tokens. So one pass of a small state machine reads it, and any
// nesting depth costs only a counter. Wherever a numeral cannot go on (a
// "0x" without a hexadecimal digit, an "e" without exponent digits, a "."),
// the byte left over can never be white space or ")", so the line fails at
// once: nothing needs reading twice.
#include "console/parse_num_line.hpp"

#include <cstddef>
#include <string>

#include "base/allocation.hpp"

namespace quorin {
namespace {

bool isSpace(unsigned c) { return (c >= 9 && c <= 13) || c == 32 || c == 160; }
bool isDigit(unsigned c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit of `base`, or `base` when it is none.
unsigned digitValue(unsigned c, unsigned base) {
  unsigned v = base;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : base;
}

// A "-" directly followed by one of these is part of a longer operator symbol.
bool isSymbolChar(unsigned c) {
  constexpr std::string_view kSymbolChars = "!@#$%&*+./<=>?\\^|:-~";
  return kSymbolChars.find(static_cast<char>(c)) != std::string_view::npos;
}

// Exponent digits saturate just above the limit, so that no length of input
// can overflow or take long.
constexpr std::uint64_t kExponentCap = kMaxDecimalExponent + 1;

unsigned digitsPerWord(unsigned base) {
  switch (base) {
    case 8: return 21;   // 8^21 = 2^63
    case 16: return 16;  // 16^16 = 2^64
    default: return 19;  // 10^19 < 2^64
  }
}

}  // namespace

void PackedDigits::reset(unsigned base) {
  base_ = base;
  perWord_ = digitsPerWord(base);
  blocks_.clear();
  words_ = 0;
  partial_ = 0;
  partialDigits_ = 0;
}

void PackedDigits::flushWord() {
  const auto inBlock = static_cast<std::size_t>(words_ % kBlockWords);
  if (inBlock == 0) blocks_.push_back(std::make_unique<std::uint64_t[]>(kBlockWords));
  blocks_.back()[inBlock] = partial_;
  ++words_;
  partial_ = 0;
  partialDigits_ = 0;
}

std::string PackedDigits::text() const {
  constexpr std::string_view kDigitChars = "0123456789abcdef";
  // More digits than a string can hold (a 32-bit target) is too little memory.
  if (size() > std::string().max_size()) allocationFailed();
  std::string out(static_cast<std::size_t>(size()), '0');
  std::size_t at = 0;
  // Writes the `count` digits of `word`, leading zeros included.
  auto write = [&](std::uint64_t word, unsigned count) {
    for (unsigned i = count; i > 0; --i) {
      out[at + i - 1] = kDigitChars[word % base_];
      word /= base_;
    }
    at += count;
  };
  for (std::uint64_t w = 0; w < words_; ++w)
    write(blocks_[static_cast<std::size_t>(w / kBlockWords)][w % kBlockWords], perWord_);
  write(partial_, partialDigits_);
  return out;
}

void NumLineParser::endExponent() {
  state_ = exponentNegative_ && line_.exponent != 0 ? State::Failed : State::Suffix;
}

void NumLineParser::feed(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p != end) {
    const unsigned c = *p;
    switch (state_) {
      case State::Prefix:
        if (isSpace(c)) {
          ++p;
        } else if (c == '(') {
          ++open_;
          ++p;
        } else if (c == '-') {
          state_ = State::Minus;
          ++p;
        } else if (isDigit(c)) {
          line_.digits.reset(10);
          line_.digits.push(c - '0');
          state_ = c == '0' ? State::Zero : State::Decimal;
          ++p;
        } else {
          state_ = State::Failed;
        }
        break;
      case State::Minus:
        // The byte after a "-" is read again as part of the prefix.
        if (isSymbolChar(c)) {
          state_ = State::Failed;
        } else {
          line_.negative = !line_.negative;
          state_ = State::Prefix;
        }
        break;
      case State::Zero:
        if (c == 'x' || c == 'X' || c == 'o' || c == 'O') {
          const bool hex = c == 'x' || c == 'X';
          line_.digits.reset(hex ? 16 : 8);
          state_ = hex ? State::HexMark : State::OctMark;
          ++p;
        } else {
          state_ = State::Decimal;
        }
        break;
      case State::HexMark:
      case State::OctMark: {
        const unsigned base = line_.digits.base();
        if (digitValue(c, base) == base) {
          state_ = State::Failed;
        } else {
          state_ = State::Radix;
        }
        break;
      }
      case State::Decimal:
        while (p != end && isDigit(*p)) line_.digits.push(*p++ - '0');
        if (p == end) break;
        if (*p == 'e' || *p == 'E') {
          state_ = State::Exp;
          ++p;
        } else {
          state_ = State::Suffix;
        }
        break;
      case State::Exp:
        if (c == '+' || c == '-') {
          exponentNegative_ = c == '-';
          state_ = State::ExpSign;
          ++p;
        } else {
          state_ = isDigit(c) ? State::ExpDigits : State::Failed;
        }
        break;
      case State::ExpSign:
        state_ = isDigit(c) ? State::ExpDigits : State::Failed;
        break;
      case State::ExpDigits:
        if (isDigit(c)) {
          if (line_.exponent < kExponentCap) {
            line_.exponent = line_.exponent * 10 + (c - '0');
            if (line_.exponent > kExponentCap) line_.exponent = kExponentCap;
          }
          ++p;
        } else {
          endExponent();
        }
        break;
      case State::Radix: {
        const unsigned base = line_.digits.base();
        unsigned d;
        while (p != end && (d = digitValue(*p, base)) != base) {
          line_.digits.push(d);
          ++p;
        }
        if (p != end) state_ = State::Suffix;
        break;
      }
      case State::Suffix:
        if (isSpace(c)) {
          ++p;
        } else if (c == ')' && open_ > 0) {
          --open_;
          ++p;
        } else {
          state_ = State::Failed;
        }
        break;
      case State::Failed:
        return;  // the rest of the line cannot change the verdict
    }
  }
}

NumLine NumLineParser::finish() {
  switch (state_) {
    case State::ExpDigits:
      endExponent();
      break;
    case State::Zero:
    case State::Decimal:
    case State::Radix:
    case State::Suffix:
      state_ = State::Suffix;
      break;
    default:
      state_ = State::Failed;
      break;
  }
  NumLine result = std::move(line_);
  line_ = NumLine{};
  if (state_ == State::Failed || open_ != 0) {
    result.status = NumLineStatus::NoParse;
  } else if (result.exponent > kMaxDecimalExponent) {
    // Only a line that is otherwise well formed gets this far, so TooLarge
    // always means "a number, but too big to build".
    result.status = NumLineStatus::TooLarge;
  } else {
    result.status = NumLineStatus::Ok;
  }
  if (result.status != NumLineStatus::Ok) result.digits.reset(10);
  state_ = State::Prefix;
  open_ = 0;
  exponentNegative_ = false;
  return result;
}

NumLine parseNumLine(std::string_view line) {
  NumLineParser parser;
  parser.feed(line);
  return parser.finish();
}

}  // namespace quorin
