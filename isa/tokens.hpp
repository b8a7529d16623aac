#pragma once
// The three significant characters of a source text.
#include <cstdint>
#include <string_view>

namespace quorin {

enum class Token : std::uint8_t { A, B, C };

// The one place where each token's character is defined.
constexpr std::string_view textOf(Token t) {
  switch (t) {
    case Token::A: return " ";
    case Token::B: return "\t";
    case Token::C: return "\n";
  }
  return "";
}

constexpr char charOf(Token t) { return textOf(t)[0]; }

}  // namespace quorin
