#pragma once
// Number and label literals: the tokens after a Push, Label, Call, Jump or
// If opcode, up to the first line feed.
#include <optional>
#include <string>

#include "base/fatal.hpp"
#include "front/tokeniser.hpp"
#include "numbers/value.hpp"

namespace quorin {

// A number literal scanned up to its terminator. `value` is an owned Value:
// the Integer, or the remembered failure of a literal without a sign.
// `cutOff` is set when the text ended before the terminator.
struct NumberLiteral {
  Value value;
  bool cutOff = false;
};

// A label literal: its string (the name tokens' characters in the reverse of
// their source order), or cutOff when the text ended before the terminator.
struct LabelLiteral {
  std::string name;
  bool cutOff = false;
};

NumberLiteral scanNumber(Tokeniser& tokens);
LabelLiteral scanLabel(Tokeniser& tokens);

}  // namespace quorin
