#pragma once
// The three significant characters of a source text, and every way the
// system writes them: the character itself, the letters A, B, C of the
// instruction table (and of token strings in tests), and the letters S, T, L
// (space, tab, line feed) of listings.
#include <cstdint>
#include <optional>
#include <string>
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

// The token of a source character; nothing for a comment character.
constexpr std::optional<Token> tokenOfChar(char c) {
  for (const Token t : {Token::A, Token::B, Token::C}) {
    if (c == charOf(t)) return t;
  }
  return std::nullopt;
}

// A, B or C: how the instruction table writes a token.
constexpr char tableLetterOf(Token t) { return "ABC"[static_cast<int>(t)]; }
// S, T or L: how listings write a token.
constexpr char listingLetterOf(Token t) { return "STL"[static_cast<int>(t)]; }

// The token of a letter in either spelling (A/B/C or S/T/L).
constexpr std::optional<Token> tokenOfLetter(char letter) {
  for (const Token t : {Token::A, Token::B, Token::C}) {
    if (letter == tableLetterOf(t) || letter == listingLetterOf(t)) return t;
  }
  return std::nullopt;
}

// The source characters of a string of token letters ("BAAA" gives a tab
// and three spaces); other characters are left out.
inline std::string charsOfLetters(std::string_view letters) {
  std::string text;
  text.reserve(letters.size());
  for (const char letter : letters) {
    if (const auto t = tokenOfLetter(letter)) text += charOf(*t);
  }
  return text;
}

// The table letters (A/B/C) of the tokens in a source text; comment
// characters are left out.
inline std::string tableLettersOf(std::string_view text) {
  std::string letters;
  for (const char c : text) {
    if (const auto t = tokenOfChar(c)) letters += tableLetterOf(*t);
  }
  return letters;
}

}  // namespace quorin
