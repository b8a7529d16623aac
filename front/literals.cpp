/*
 * Reads the literal after an opcode, token by token up to a closing C: a number is a sign and
 * binary digits, a label is a name. If the tokens run out first, cutOff is set.
 */
#include "front/literals.hpp"

#include <algorithm>

namespace quorin {

NumberLiteral scanNumber(Tokeniser& tokens) {
  std::optional<Token> t = tokens.next();
  if (!t) return {failureValue(Fault::ParseNum), true};
  // The closing C is already consumed here, so the literal is complete and its failure travels as
  // a value.
  if (*t == Token::C) return {failureValue(Fault::EmptyList), false};
  const bool negative = *t == Token::B;

  // Digits, most significant first: a word while they fit, then base-2 text.
  std::uint64_t word = 0;
  std::string bits;
  for (;;) {
    t = tokens.next();
    if (!t) return {failureValue(Fault::ParseNum), true};
    if (*t == Token::C) break;
    const int digit = *t == Token::B ? 1 : 0;
    // A word below 2^61 doubles to at most 2^62 - 1, so negating it cannot overflow. After sign A,
    // the digits B, B, A give 1, 3, 6.
    if (bits.empty() && word < (std::uint64_t{1} << 61)) {
      word = word * 2 + static_cast<std::uint64_t>(digit);
    } else {
      if (bits.empty()) {
        // Spill the word into the text, most significant bit first.
        for (int i = 63; i >= 0; --i) bits.push_back(((word >> i) & 1u) ? '1' : '0');
      }
      bits.push_back(digit ? '1' : '0');
    }
  }
  if (bits.empty()) {
    const auto magnitude = static_cast<std::int64_t>(word);
    return {Value::small(negative ? -magnitude : magnitude), false};
  }
  mpz_t z;
  mpz_init(z);
  mpz_set_str(z, bits.c_str(), 2);
  if (negative) mpz_neg(z, z);
  Value v = fromMpz(z);
  mpz_clear(z);
  return {v, false};
}

LabelLiteral scanLabel(Tokeniser& tokens) {
  LabelLiteral label;
  for (;;) {
    const std::optional<Token> t = tokens.next();
    if (!t) {
      label.cutOff = true;
      label.name.clear();
      return label;
    }
    if (*t == Token::C) break;
    label.name.push_back(charOf(*t));
  }
  // The last token read becomes the first character of the name.
  std::reverse(label.name.begin(), label.name.end());
  return label;
}

}  // namespace quorin
