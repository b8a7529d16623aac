#include "assembler.hpp"

#include <gmp.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "escapes.hpp"
#include "vm/instruction.hpp"

namespace quorin::asmtext {

namespace {

// One word of a line: a run of characters up to white space or a comment,
// or a quoted string.
struct Word {
  std::string text;  // the characters; for a quoted word, the bytes it denotes
  bool quoted = false;
  int column = 0;
};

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
    } else {
      std::size_t end = i;
      while (end < line.size() && !isBlank(line[end]) && line[end] != '#' && line[end] != '"') ++end;
      w.text = std::string(line.substr(i, end - i));
      i = end;
    }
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
std::string tokenChars(std::string_view tokens) {
  std::string out;
  for (char t : tokens) out.push_back(t == 'A' ? ' ' : t == 'B' ? '\t' : '\n');
  return out;
}

// One assembled line: its bytes, then possibly a bare label still to be
// given its characters once the whole file is known.
struct Piece {
  std::string bytes;
  std::string bareLabel;  // empty: none
};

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
    out += words[k].quoted ? quote(words[k].text) : words[k].text;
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
    const Word& first = words[0];
    if (!first.quoted && first.text == "raw") return raw(words, lineNo);
    if (!first.quoted && first.text == "bytes") return bytes(words, lineNo);
    instruction(words, lineNo);
  }

  void raw(const std::vector<Word>& words, int lineNo) {
    if (words.size() < 2) return fail(lineNo, words[0].column, "raw needs at least one token");
    Piece p;
    for (std::size_t k = 1; k < words.size(); ++k) {
      const Word& w = words[k];
      if (w.quoted) return fail(lineNo, w.column, "raw takes tokens S T L (or A B C), not a quoted string");
      for (std::size_t c = 0; c < w.text.size(); ++c) {
        switch (w.text[c]) {
          case 'S': case 'A': p.bytes.push_back(' '); break;
          case 'T': case 'B': p.bytes.push_back('\t'); break;
          case 'L': case 'C': p.bytes.push_back('\n'); break;
          default:
            return fail(lineNo, w.column + static_cast<int>(c),
                        std::string("not a token letter (S T L A B C): ") + w.text[c]);
        }
      }
    }
    pieces_.push_back(std::move(p));
  }

  void bytes(const std::vector<Word>& words, int lineNo) {
    if (words.size() != 2 || !words[1].quoted)
      return fail(lineNo, words[0].column, "bytes takes one quoted string");
    pieces_.push_back({words[1].text, {}});
  }

  void instruction(const std::vector<Word>& words, int lineNo) {
    // The longest textual form that the line begins with.
    const OpcodeForm* match = nullptr;
    for (const OpcodeForm& f : forms_) {
      if (f.words.size() > words.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < f.words.size() && same; ++k)
        same = !words[k].quoted && words[k].text == f.words[k];
      if (same && (!match || f.words.size() > match->words.size())) match = &f;
    }
    if (!match) return fail(lineNo, words[0].column, "unknown instruction `" + joinWords(words, 0) + "`");

    std::size_t argAt = match->words.size();
    Piece p{tokenChars(match->tokens), {}};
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
      if (!arg.quoted) {
        std::string_view n = arg.text;
        if (n.size() >= 2 && n.front() == '(' && n.back() == ')') n = n.substr(1, n.size() - 2);
        literal = numberLiteral(n);
      }
      if (literal.empty()) return fail(lineNo, arg.column, "not a decimal number: `" + joinWords(words, argAt) + "`");
      p.bytes += literal;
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

  std::vector<OpcodeForm> forms_ = opcodeForms();
  std::vector<Piece> pieces_;
  std::vector<Diagnostic> errors_;
  std::map<std::string, std::size_t> bareNumbers_;  // emplace keeps the first number
  std::size_t longestQuoted_ = 0;
};

}  // namespace

Assembly assemble(std::string_view text) { return Assembler{}.run(text); }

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
