#include "isa/tokens.hpp"
#include "assembler.hpp"

#include <gmp.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "escapes.hpp"
#include "isa/instruction.hpp"

namespace quorin::asmtext {

namespace {

// One word of a line: a run of characters up to a blank or a comment,
// or a quoted string.
struct Word {
  std::string text;  // the characters; for a quoted word, the bytes it denotes
  bool quoted = false;
  bool character = false;  // a character literal 'c': `text` is its one byte
  int column = 0;
  std::size_t end = 0;     // offset in the line just past the word
};

// Reads a character literal at the start of `text` ('A', '\n', '\'', '\x41'),
// giving its byte and the characters it took; on a malformed literal, sets
// `error` and `errorOffset` and returns nothing.
std::optional<std::pair<char, std::size_t>> readCharacter(std::string_view text, std::string& error,
                                                          std::size_t& errorOffset) {
  std::size_t i = 1;  // past the opening quote
  char byte = 0;
  if (i >= text.size() || text[i] == '\n') {
    error = "unterminated character literal";
    errorOffset = 0;
    return std::nullopt;
  }
  if (text[i] == '\'') {
    error = "empty character literal (write a quote as '\\'')";
    errorOffset = 0;
    return std::nullopt;
  }
  if (text[i] != '\\') {
    byte = text[i++];
  } else {
    if (i + 1 >= text.size()) {
      error = "unterminated character literal";
      errorOffset = 0;
      return std::nullopt;
    }
    switch (text[i + 1]) {
      case 'n': byte = '\n'; i += 2; break;
      case 't': byte = '\t'; i += 2; break;
      case 'r': byte = '\r'; i += 2; break;
      case '0': byte = '\0'; i += 2; break;
      case '\\': byte = '\\'; i += 2; break;
      case '\'': byte = '\''; i += 2; break;
      case '"': byte = '"'; i += 2; break;
      case 'x': {
        std::string ignored;
        std::size_t at = 0;
        // Reuse the string reader for \xHH: "\xHH" is the same escape.
        std::string probe(1, '"');
        probe.append(text.substr(i, 4));
        probe.push_back('"');
        auto q = readQuoted(probe, ignored, at);
        if (!q || q->bytes.size() != 1 || q->length != 6) {
          error = "\\x needs two hexadecimal digits";
          errorOffset = i;
          return std::nullopt;
        }
        byte = q->bytes[0];
        i += 4;
        break;
      }
      default:
        error = std::string("unknown escape \\") + text[i + 1];
        errorOffset = i;
        return std::nullopt;
    }
  }
  if (i >= text.size() || text[i] != '\'') {
    error = "a character literal holds one byte: expected a closing '";
    errorOffset = i < text.size() ? i : 0;
    return std::nullopt;
  }
  return std::make_pair(byte, i + 1);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line into words; a # outside quotes ends the line.
bool splitWords(std::string_view line, int lineNo, std::vector<Word>& words,
                std::vector<Diagnostic>& errors) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (isBlank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    Word w;
    w.column = static_cast<int>(i) + 1;
    if (line[i] == '"') {
      std::string error;
      std::size_t offset = 0;
      auto q = readQuoted(line.substr(i), error, offset);
      if (!q) {
        errors.push_back({lineNo, static_cast<int>(i + offset) + 1, error});
        return false;
      }
      w.text = std::move(q->bytes);
      w.quoted = true;
      i += q->length;
    } else if (line[i] == '\'') {
      std::string error;
      std::size_t offset = 0;
      auto c = readCharacter(line.substr(i), error, offset);
      if (!c) {
        errors.push_back({lineNo, static_cast<int>(i + offset) + 1, error});
        return false;
      }
      w.text = std::string(1, c->first);
      w.character = true;
      i += c->second;
    } else {
      std::size_t end = i;
      while (end < line.size() && !isBlank(line[end]) && line[end] != '#' && line[end] != '"' &&
             line[end] != '\'')
        ++end;
      w.text = std::string(line.substr(i, end - i));
      i = end;
    }
    w.end = i;
    words.push_back(std::move(w));
  }
  return true;
}

// The words of each opcode's textual form, from the one opcode table.
struct OpcodeForm {
  std::vector<std::string> words;
  std::string_view tokens;
  ArgKind arg;
};

std::vector<OpcodeForm> opcodeForms() {
  std::vector<OpcodeForm> forms;
  for (const OpcodeInfo& info : kOpcodeInfo) {
    OpcodeForm f{{}, info.tokens, info.arg};
    std::string_view t = info.text;
    while (!t.empty()) {
      std::size_t sp = t.find(' ');
      f.words.emplace_back(t.substr(0, sp));
      t = sp == std::string_view::npos ? std::string_view{} : t.substr(sp + 1);
    }
    forms.push_back(std::move(f));
  }
  return forms;
}

// Source characters of the tokens A B C.
std::string tokenChars(std::string_view tokens) { return charsOfLetters(tokens); }

// One assembled line: its bytes, then possibly a bare label still to be
// given its characters once the whole file is known.
struct Piece {
  std::string bytes;
  std::string bareLabel;  // empty: none
  std::string listing;    // the line's instruction text, for the listing option
};

// The instruction text of a line, from its first word to the end of its
// last, made into comment bytes: every run of blanks outside quotes becomes
// one `_`, and a blank inside quotes becomes `_` too, so that the text holds
// no space, tab or line feed and adds no token.
std::string listingText(std::string_view line, const std::vector<Word>& words) {
  std::string out;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const Word& w = words[k];
    if (k > 0) out.push_back('_');
    for (char c : line.substr(static_cast<std::size_t>(w.column - 1), w.end - static_cast<std::size_t>(w.column - 1)))
      out.push_back(c == ' ' || c == '\t' || c == '\n' ? '_' : c);
  }
  return out;
}

// A word as the user wrote it, roughly, for messages.
std::string wordText(const Word& w) {
  if (w.quoted) return quote(w.text);
  if (w.character) {
    std::string q = quote(w.text);
    if (q == "\"'\"") return "'\\''";
    if (q == "\"\\\"\"") return "'\"'";
    std::string out(1, '\'');
    out.append(q, 1, q.size() - 2);
    out.push_back('\'');
    return out;
  }
  return w.text;
}

bool isPositionPrefix(const Word& w) {
  if (w.quoted || w.character || w.text.size() < 2 || w.text.back() != ':') return false;
  return std::all_of(w.text.begin(), w.text.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

bool isBareName(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string joinWords(const std::vector<Word>& words, std::size_t from) {
  std::string out;
  for (std::size_t k = from; k < words.size(); ++k) {
    if (!out.empty()) out.push_back(' ');
    out += wordText(words[k]);
  }
  return out;
}

// The number of binary digits of n (1 for 0).
std::size_t binaryWidth(std::size_t n) {
  std::size_t w = 1;
  while (n >>= 1) ++w;
  return w;
}

class Assembler {
 public:
  explicit Assembler(const Options& options) : options_(options) {}

  Assembly run(std::string_view text) {
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t nl = text.find('\n', pos);
      std::size_t end = nl == std::string_view::npos ? text.size() : nl;
      ++lineNo;
      line(text.substr(pos, end - pos), lineNo);
      pos = end + 1;
    }
    Assembly out;
    out.errors = std::move(errors_);
    for (const Piece& p : pieces_) {
      if (options_.listing) out.program += p.listing;
      out.program += p.bytes;
      if (!p.bareLabel.empty()) out.program += labelLiteral(bareLabelString(p.bareLabel));
    }
    return out;
  }

 private:
  void fail(int lineNo, int column, std::string message) {
    errors_.push_back({lineNo, column, std::move(message)});
  }

  void line(std::string_view text, int lineNo) {
    std::vector<Word> words;
    if (!splitWords(text, lineNo, words, errors_) || words.empty()) return;
    // A position number such as `12:` in front, as quorin-dis writes, is ignored.
    if (isPositionPrefix(words[0])) words.erase(words.begin());
    if (words.empty()) return;
    const std::size_t before = pieces_.size();
    const Word& first = words[0];
    if (isKeyword(first, "raw")) {
      raw(words, lineNo);
    } else if (isKeyword(first, "bytes")) {
      bytes(words, lineNo);
    } else {
      instruction(words, lineNo);
    }
    if (pieces_.size() > before) pieces_.back().listing = listingText(text, words);
  }

  static bool isKeyword(const Word& w, std::string_view keyword) {
    return !w.quoted && !w.character && w.text == keyword;
  }

  void raw(const std::vector<Word>& words, int lineNo) {
    if (words.size() < 2) return fail(lineNo, words[0].column, "raw needs at least one token");
    Piece p;
    for (std::size_t k = 1; k < words.size(); ++k) {
      const Word& w = words[k];
      if (w.quoted || w.character)
        return fail(lineNo, w.column, "raw takes token letters S T L (or A B C), not a quoted string");
      for (std::size_t c = 0; c < w.text.size(); ++c) {
        const auto token = tokenOfLetter(w.text[c]);
        if (!token)
          return fail(lineNo, w.column + static_cast<int>(c),
                      std::string("not a token letter (S T L A B C): ") + w.text[c]);
        p.bytes.push_back(charOf(*token));
      }
    }
    pieces_.push_back(std::move(p));
  }

  void bytes(const std::vector<Word>& words, int lineNo) {
    if (words.size() != 2 || !words[1].quoted)
      return fail(lineNo, words[0].column, "bytes takes one quoted string");
    pieces_.push_back({words[1].text, {}, {}});
  }

  void instruction(const std::vector<Word>& words, int lineNo) {
    // The longest textual form that the line begins with.
    const OpcodeForm* match = nullptr;
    for (const OpcodeForm& f : forms_) {
      if (f.words.size() > words.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < f.words.size() && same; ++k)
        same = isKeyword(words[k], f.words[k]);
      if (same && (!match || f.words.size() > match->words.size())) match = &f;
    }
    if (!match) return fail(lineNo, words[0].column, "unknown instruction `" + joinWords(words, 0) + "`");

    std::size_t argAt = match->words.size();
    Piece p{tokenChars(match->tokens), {}, {}};
    if (match->arg == ArgKind::None) {
      if (argAt < words.size())
        return fail(lineNo, words[argAt].column, "unexpected `" + joinWords(words, argAt) + "`: takes no argument");
      pieces_.push_back(std::move(p));
      return;
    }
    if (argAt >= words.size()) {
      int column = static_cast<int>(words.back().column + words.back().text.size());
      return fail(lineNo, column, match->arg == ArgKind::Number ? "missing number" : "missing label");
    }
    if (argAt + 1 < words.size())
      return fail(lineNo, words[argAt + 1].column, "unexpected `" + joinWords(words, argAt + 1) + "` after the argument");
    const Word& arg = words[argAt];

    if (match->arg == ArgKind::Number) {
      std::string literal;
      if (arg.character) {
        literal = numberLiteral(std::to_string(static_cast<unsigned char>(arg.text[0])));
      } else if (!arg.quoted) {
        std::string_view n = arg.text;
        if (n.size() >= 2 && n.front() == '(' && n.back() == ')') n = n.substr(1, n.size() - 2);
        literal = numberLiteral(n);
      }
      if (literal.empty()) return fail(lineNo, arg.column, "not a decimal number: `" + joinWords(words, argAt) + "`");
      p.bytes += literal;
    } else if (arg.character) {
      return fail(lineNo, arg.column, "a label is a quoted string of spaces and tabs or a name, not a character");
    } else if (arg.quoted) {
      if (arg.text.find_first_not_of(" \t") != std::string::npos)
        return fail(lineNo, arg.column, "a label holds only spaces and tabs");
      longestQuoted_ = std::max(longestQuoted_, arg.text.size());
      p.bytes += labelLiteral(arg.text);
    } else {
      if (!isBareName(arg.text))
        return fail(lineNo, arg.column, "not a label: `" + arg.text + "` (a name of letters, digits and _, or a quoted label)");
      bareNumbers_.emplace(arg.text, bareNumbers_.size());
      p.bareLabel = arg.text;
    }
    pieces_.push_back(std::move(p));
  }

  std::string bareLabelString(const std::string& name) const {
    std::size_t k = bareNumbers_.at(name);
    std::size_t width = std::max(longestQuoted_ + 1, binaryWidth(bareNumbers_.size() - 1));
    std::string s(width, ' ');
    for (std::size_t i = 0; i < width && k != 0; ++i, k >>= 1)
      if (k & 1) s[width - 1 - i] = '\t';
    return s;
  }

  Options options_;
  std::vector<OpcodeForm> forms_ = opcodeForms();
  std::vector<Piece> pieces_;
  std::vector<Diagnostic> errors_;
  std::map<std::string, std::size_t> bareNumbers_;  // emplace keeps the first number
  std::size_t longestQuoted_ = 0;
};

}  // namespace

Assembly assemble(std::string_view text, const Options& options) { return Assembler{options}.run(text); }

std::string numberLiteral(std::string_view decimal) {
  bool negative = false;
  if (!decimal.empty() && (decimal.front() == '-' || decimal.front() == '+')) {
    negative = decimal.front() == '-';
    decimal.remove_prefix(1);
  }
  if (decimal.empty() || decimal.find_first_not_of("0123456789") != std::string_view::npos) return {};
  mpz_t z;
  mpz_init_set_str(z, std::string(decimal).c_str(), 10);
  std::string out;
  out.push_back(negative && mpz_sgn(z) != 0 ? '\t' : ' ');
  if (mpz_sgn(z) != 0) {
    for (std::size_t bit = mpz_sizeinbase(z, 2); bit-- > 0;)
      out.push_back(mpz_tstbit(z, bit) ? '\t' : ' ');
  }
  mpz_clear(z);
  out.push_back('\n');
  return out;
}

std::string labelLiteral(std::string_view label) {
  std::string out(label.rbegin(), label.rend());
  out.push_back('\n');
  return out;
}

}  // namespace quorin::asmtext
