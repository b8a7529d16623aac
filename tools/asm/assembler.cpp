/*
 * Turns assembly text into the space, tab and line feed tokens of a program, and maps the finished
 * program back to the lines it came from. assemble() reads the text once: lines are split into
 * words, words into statements, and a statement that emits something adds one Piece. Labels
 * written as names get their characters only after the last line, because their width depends on
 * how many names there are and on the longest quoted label, so run() joins the pieces at the end.
 * Errors are collected rather than thrown, and any error leaves the program empty. sourceMap()
 * then decodes the finished bytes and looks each instruction up in the origins that run()
 * recorded.
 */
#include "assembler.hpp"

#include <gmp.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "asm_messages.hpp"
#include "escapes.hpp"
#include "front/decoder.hpp"
#include "front/tokeniser.hpp"
#include "isa/instruction.hpp"
#include "isa/labels.hpp"
#include "isa/tokens.hpp"

namespace quorin::asmtext {

namespace {

// One word of a line: a run of characters up to a blank or a comment,
// or a quoted string.
struct Word {
  std::string text;  // the characters; for a quoted word, the bytes it denotes
  bool quoted = false;
  bool character = false;  // a character literal 'c': `text` is its one byte
  // Counted from 1 in bytes, so the word begins at offset column - 1 of its line.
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
  // With no character after the opening quote, offset 0 makes the error point at that quote.
  if (i >= text.size() || text[i] == '\n') {
    error = std::string(msg::kUnterminatedCharacter);
    errorOffset = 0;
    return std::nullopt;
  }
  if (text[i] == '\'') {
    error = std::string(msg::kEmptyCharacter);
    errorOffset = 0;
    return std::nullopt;
  }
  if (text[i] != '\\') {
    byte = text[i++];
  } else {
    // Both the backslash and the character after it must be there before the switch reads text[i +
    // 1].
    if (i + 1 >= text.size()) {
      error = std::string(msg::kUnterminatedCharacter);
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
        // Takes the backslash, the x and two digits; with the two added quotes the probe is 6
        // characters long.
        probe.append(text.substr(i, 4));
        probe.push_back('"');
        auto q = readQuoted(probe, ignored, at);
        // One byte and a length of 6 together show that both digits belonged to the escape and
        // that the string did not end early. The reader's own error is dropped because its offset
        // counts inside the probe.
        if (!q || q->bytes.size() != 1 || q->length != 6) {
          error = std::string(msg::kHexEscape);
          errorOffset = i;
          return std::nullopt;
        }
        byte = q->bytes[0];
        i += 4;
        break;
      }
      default:
        error = std::string(msg::kUnknownEscape) + text[i + 1];
        errorOffset = i;
        return std::nullopt;
    }
  }
  // By now i is past exactly one byte or escape, so anything but a quote means that the literal is
  // too long or was never closed.
  if (i >= text.size() || text[i] != '\'') {
    error = std::string(msg::kOneByte);
    errorOffset = i < text.size() ? i : 0;
    return std::nullopt;
  }
  // The count includes both quotes: 'A' takes 3 characters, '\n' takes 4 and '\x41' takes 6.
  return std::make_pair(byte, i + 1);
}

// A carriage return counts as a blank because run() cuts lines at the line feed alone, which
// leaves it at the end of lines that end in CR LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line into words; a # outside quotes ends the line.
bool splitWords(std::string_view line, int lineNo, std::vector<Word>& words,
                std::vector<Diagnostic>& errors) {
  // Each turn of the loop moves i forward by at least one character. On a malformed literal the
  // words already found stay in the vector, which wordsOfLine makes use of while line() drops the
  // whole line.
  std::size_t i = 0;
  while (i < line.size()) {
    if (isBlank(line[i])) {
      ++i;
      continue;
    }
    // A # inside quotes never gets here, since the branches below consume a literal whole.
    if (line[i] == '#') break;
    Word w;
    w.column = static_cast<int>(i) + 1;
    if (line[i] == ';') {
      // Between two instructions of one line.
      w.text = ";";
      ++i;
    } else if (line[i] == '"') {
      std::string error;
      std::size_t offset = 0;
      auto q = readQuoted(line.substr(i), error, offset);
      if (!q) {
        // The reader's offset counts from the opening quote: with the quote at offset 5 of the
        // line and an error offset of 2, the column is 8.
        errors.push_back({lineNo, static_cast<int>(i + offset) + 1, error, 0, {}});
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
        errors.push_back({lineNo, static_cast<int>(i + offset) + 1, error, 0, {}});
        return false;
      }
      w.text = std::string(1, c->first);
      w.character = true;
      i += c->second;
    } else {
      // Quotes and semicolons end a plain word as blanks do, so Push'A' is two words and 1;End is
      // three.
      std::size_t end = i;
      while (end < line.size() && !isBlank(line[end]) && line[end] != '#' && line[end] != '"' &&
             line[end] != '\'' && line[end] != ';')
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

// Keeps the order of the opcode table, one form for each entry, because opcodeOf turns a form's
// index back into its Opcode.
std::vector<OpcodeForm> opcodeForms() {
  std::vector<OpcodeForm> forms;
  for (const OpcodeInfo& info : kOpcodeInfo) {
    OpcodeForm f{{}, info.tokens, info.arg};
    std::string_view t = info.text;
    while (!t.empty()) {
      // Without a further blank, find gives npos and substr(0, npos) takes the rest, so "If Zero"
      // becomes the two words If and Zero.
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
  // For a bare label these are the opcode's tokens alone; run() appends the label's characters and
  // its line feed.
  std::string bytes;
  std::string bareLabel;  // empty: none
  std::string listing;    // the line's instruction text, for the listing option
  int line = 0;
  int column = 0;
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
    // Copies from the source line rather than from w.text, so quotes and escapes appear as they
    // were typed: Push '\n' gives Push_'\n'.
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
    // quote() escapes for double quotes, where a single quote stands bare and a double quote takes
    // a backslash. In a character literal it is the other way round, so these two bytes are
    // spelled out.
    if (q == "\"'\"") return "'\\''";
    if (q == "\"\\\"\"") return "'\"'";
    std::string out(1, '\'');
    out.append(q, 1, q.size() - 2);
    out.push_back('\'');
    return out;
  }
  return w.text;
}

// At least one digit must stand before the colon, so a lone : is not a prefix.
bool isPositionPrefix(const Word& w) {
  if (w.quoted || w.character || w.text.size() < 2 || w.text.back() != ':') return false;
  return std::all_of(w.text.begin(), w.text.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

// Measures the source characters, quotes and escapes included: '\n' at column 6 ends at offset 9,
// so its length is 9 - 5 = 4, although it denotes one byte.
int lengthOf(const Word& w) { return static_cast<int>(w.end) - (w.column - 1); }

// The words from..to-1 of a line as one span.
Span spanOf(const std::vector<Word>& words, std::size_t from, std::size_t to, int lineNo) {
  // An empty range has no first word to read, so it becomes column 0 and length 0. Otherwise the
  // blanks between the words count too: If Zero from column 1 has length 7.
  if (from >= to || to > words.size()) return {lineNo, 0, 0};
  const int column = words[from].column;
  return {lineNo, column, static_cast<int>(words[to - 1].end) - (column - 1)};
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
  // For 5 the loop shifts to 2, 1 and 0, so w goes from 1 to 3, the width of 101.
  std::size_t w = 1;
  while (n >>= 1) ++w;
  return w;
}

// The first words of the instruction forms and the directives, for "did you
// mean" after an unknown first word.
std::vector<std::string> firstWords(const std::vector<OpcodeForm>& forms) {
  // Several forms share a first word, as those of Infix and If do, so each word is entered once.
  std::vector<std::string> words;
  for (const OpcodeForm& f : forms)
    if (std::find(words.begin(), words.end(), f.words[0]) == words.end()) words.push_back(f.words[0]);
  for (const char* directive : {"raw", "bytes", "print", "cell", "const"}) words.emplace_back(directive);
  return words;
}

// The second words of the forms that begin with `first` (the operators of
// Infix, the tests of If).
std::vector<std::string> secondWords(const std::vector<OpcodeForm>& forms, std::string_view first) {
  std::vector<std::string> words;
  for (const OpcodeForm& f : forms)
    if (f.words.size() > 1 && f.words[0] == first) words.push_back(f.words[1]);
  return words;
}

// The number of a Push in decimal, from the text that numberLiteralOf takes.
std::string decimalOf(std::string_view text);

// The word is already in message form here; callers pass it through wordText where it may have
// been a literal.
std::string didYouMean(std::string_view prefix, std::string_view word, const std::string& suggestion) {
  std::string m = std::string(prefix) + std::string(word);
  if (suggestion.empty()) return m + std::string(msg::kClose);
  return m + std::string(msg::kDidYouMean) + suggestion + std::string(msg::kQuestion);
}

// Instructions after which the run never goes on to the next position.
bool neverFallsThrough(Opcode op) { return op == Opcode::End || op == Opcode::Jump || op == Opcode::Return; }

// Serves one text: run() moves the collected vectors out of the object, and assemble() makes a new
// one for each call. The handlers only append to the members, and whatever needs the whole file
// (undefined targets, bare label characters, the check of the last instruction) waits until run()
// has read every line.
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
      // Goes past the line feed, or past the end of the text after an unterminated last line. A
      // final line feed therefore starts no extra line, while empty lines in between are still
      // counted.
      pos = end + 1;
    }
    Assembly out;
    // Warnings only for a file without errors: an error may well be their cause.
    if (errors_.empty()) {
      warnUndefinedTargets();
      warnRunningPastTheEnd();
    } else {
      warnings_.clear();
    }
    out.errors = std::move(errors_);
    out.statements = std::move(statements_);
    out.labels = std::move(labels_);
    out.names = namedValues();
    out.nameMentions = std::move(nameMentions_);
    // Repeated labels are found while reading and undefined targets only afterwards, so the order
    // of discovery is not the order of the file.
    std::sort(warnings_.begin(), warnings_.end(),
              [](const Diagnostic& a, const Diagnostic& b) { return a.line != b.line ? a.line < b.line : a.column < b.column; });
    out.warnings = std::move(warnings_);
    // The statements, labels and names read so far are still handed back with the errors; the
    // program, its origins and the bare labels stay empty.
    if (!out.errors.empty()) return out;
    for (const Piece& p : pieces_) {
      // Taken before the listing text is added, so those bytes belong to the same line. The
      // offsets never decrease, which the binary search in sourceMap needs.
      out.origins.push_back({out.program.size(), p.line, p.column});
      if (options_.listing) out.program += p.listing;
      out.program += p.bytes;
      if (!p.bareLabel.empty()) out.program += labelLiteral(bareLabelString(p.bareLabel));
    }
    for (const std::string& name : bareOrder_) out.bareLabels.push_back({name, bareLabelString(name)});
    return out;
  }

 private:
  // A label as the file wrote it: a bare name or a quoted string.
  struct LabelRef {
    // The first letter keeps the two kinds apart, so a name and a quoted label never share a key.
    std::string key;      // "n" + name or "q" + characters: equal keys are the same label
    std::string written;  // for messages
    bool bare = false;
    int line = 0;
    int column = 0;
    int length = 0;
  };

  // What the last instruction line was, for the warning about running past the end.
  struct Last {
    bool known = false;      // false after raw and bytes, whose tokens are not looked at
    bool any = false;        // an instruction was seen
    Opcode op = Opcode::End;
    std::string text;
    int line = 0;
    int column = 0;
    int length = 0;
  };

  // For errors at a place rather than about a word: the length is 0 and there is no suggestion.
  void fail(int lineNo, int column, std::string message) {
    errors_.push_back({lineNo, column, std::move(message), 0, {}});
  }

  // An error about one word, with the word to write instead when there is one.
  void fail(int lineNo, const Word& w, std::string message, std::string suggestion = {}) {
    errors_.push_back({lineNo, w.column, std::move(message), lengthOf(w), std::move(suggestion)});
  }

  // Takes the length before the message, whereas Diagnostic has the message first.
  void warn(int lineNo, int column, int length, std::string message, std::string suggestion = {}) {
    warnings_.push_back({lineNo, column, std::move(message), length, std::move(suggestion)});
  }

  // A line: its statements, separated by `;`.
  void line(std::string_view text, int lineNo) {
    std::vector<Word> all;
    // One malformed literal drops all statements of the line, those in front of it included,
    // because the words are split before any statement runs.
    if (!splitWords(text, lineNo, all, errors_)) return;
    std::vector<Word> words;
    for (Word& w : all) {
      // A quoted ";" is a string argument and does not separate statements.
      if (!w.quoted && !w.character && w.text == ";") {
        statement(text, std::move(words), lineNo);
        // The vector has just been moved from; clear() makes it definitely empty before it is
        // filled again.
        words.clear();
      } else {
        words.push_back(std::move(w));
      }
    }
    // The last statement has no semicolon after it. An empty one returns at once, so blank lines
    // and a trailing ; do nothing.
    statement(text, std::move(words), lineNo);
  }

  void statement(std::string_view text, std::vector<Word> words, int lineNo) {
    if (words.empty()) return;
    // A position number such as `12:` in front, as quorin-dis writes, is ignored.
    if (isPositionPrefix(words[0])) words.erase(words.begin());
    if (words.empty()) return;
    // A handler adds at most one piece, so comparing the counts afterwards tells whether this
    // statement emitted one, and pieces_.back() is then that piece.
    const std::size_t before = pieces_.size();
    // Bound only after the erase above, which moves the words and would leave an earlier reference
    // naming the wrong one.
    const Word& first = words[0];
    const std::size_t errorsBefore = errors_.size();
    if (isKeyword(first, "raw")) {
      raw(words, lineNo);
      // Recorded as an instruction of unknown kind, so neither warning about the end of the
      // program is given when raw tokens come last.
      if (pieces_.size() > before) last_ = {false, true, Opcode::End, {}, lineNo, first.column, lengthOf(first)};
      if (errors_.size() == errorsBefore) directive(LineKind::Raw, words, lineNo);
    } else if (isKeyword(first, "bytes")) {
      bytes(words, lineNo);
      if (pieces_.size() > before) last_ = {false, true, Opcode::End, {}, lineNo, first.column, lengthOf(first)};
      if (errors_.size() == errorsBefore) directive(LineKind::Bytes, words, lineNo);
    } else if (isKeyword(first, "print")) {
      print(words, lineNo);
      if (errors_.size() == errorsBefore) directive(LineKind::Print, words, lineNo);
    } else if (isKeyword(first, "cell") || isKeyword(first, "const")) {
      // Naming a value emits no bytes, so last_ keeps describing the instruction before it.
      name(words, lineNo);
    } else {
      instruction(words, lineNo);
    }
    if (pieces_.size() > before) {
      pieces_.back().listing = listingText(text, words);
      pieces_.back().line = lineNo;
      pieces_.back().column = first.column;
    }
  }

  void directive(LineKind kind, const std::vector<Word>& words, int lineNo) {
    Statement st;
    st.kind = kind;
    st.words = spanOf(words, 0, 1, lineNo);
    st.argument = spanOf(words, 1, words.size(), lineNo);
    statements_.push_back(std::move(st));
  }

  // The comparison is exact in case, and a quoted "raw" is never a keyword.
  static bool isKeyword(const Word& w, std::string_view keyword) {
    return !w.quoted && !w.character && w.text == keyword;
  }

  void raw(const std::vector<Word>& words, int lineNo) {
    if (words.size() < 2) return fail(lineNo, words[0].column, std::string(msg::kRawNeedsToken));
    // Filled across all words and stored only after the loop, so a wrong letter leaves no partial
    // piece. The split into words has no effect: raw STL and raw S T L give the same bytes.
    Piece p;
    for (std::size_t k = 1; k < words.size(); ++k) {
      const Word& w = words[k];
      if (w.quoted || w.character) return fail(lineNo, w.column, std::string(msg::kRawNotQuoted));
      for (std::size_t c = 0; c < w.text.size(); ++c) {
        const auto token = tokenOfLetter(w.text[c]);
        // The word is unquoted, so its characters and the source columns run together: for STX at
        // column 5 the X is reported at column 7.
        if (!token) return fail(lineNo, w.column + static_cast<int>(c), std::string(msg::kNotTokenLetter) + w.text[c]);
        p.bytes.push_back(charOf(*token));
      }
    }
    pieces_.push_back(std::move(p));
  }

  void bytes(const std::vector<Word>& words, int lineNo) {
    if (words.size() != 2 || !words[1].quoted) return fail(lineNo, words[0].column, std::string(msg::kBytesOneString));
    Piece p;
    // The string's bytes go into the program unchanged, including any that are not tokens.
    p.bytes = words[1].text;
    pieces_.push_back(std::move(p));
  }

  // `cell NAME ADDRESS` names a heap cell, `const NAME VALUE` a constant:
  // a Push of the name pushes the address or the value, and the source map
  // keeps the name for the debugger.
  void name(const std::vector<Word>& words, int lineNo) {
    const bool cell = words[0].text == "cell";
    const std::string_view usage = cell ? msg::kCellUsage : msg::kConstUsage;
    if (words.size() != 3 || words[1].quoted || words[1].character || !isValueName(words[1].text))
      return fail(lineNo, words[0].column, std::string(usage));
    const Word& value = words[2];
    std::string decimal;
    if (value.character) {
      // Through unsigned char a byte from 128 up stays positive: 0xE9 gives 233 and not -23.
      decimal = std::to_string(static_cast<unsigned char>(value.text[0]));
    } else if (!value.quoted && !numberLiteralOf(value.text).empty()) {
      decimal = decimalOf(value.text);
    }
    if (decimal.empty()) return fail(lineNo, value, std::string(usage));
    std::int64_t v = 0;
    try {
      std::size_t used = 0;
      v = std::stoll(decimal, &used);
      // The throw joins stoll's own out-of-range exception, so a number too big for 64 bits and
      // one just outside the 63-bit range end in the same message.
      if (used != decimal.size() || v < -(std::int64_t{1} << 62) || v > (std::int64_t{1} << 62) - 1) throw 0;
    } catch (...) {
      return fail(lineNo, value, std::string(msg::kNameTooLarge));
    }
    if (cell && v < 0) return fail(lineNo, value, std::string(msg::kCellNegative));
    // The index is the number of names accepted so far, which is also the name's place in
    // valueOrder_ and in namedValues(). emplace leaves an earlier entry alone, so a repeated name
    // can be reported with its first line.
    const auto [at, fresh] = valueNames_.emplace(words[1].text, NamedValue{words[1].text, cell, v, lineNo, valueOrder_.size()});
    if (!fresh)
      return fail(lineNo, words[1], std::string(msg::kNameGivenAgain) + words[1].text +
                                        std::string(msg::kNameGivenAgainAt) + std::to_string(at->second.line));
    // Reached only for a new name, so valueOrder_ and valueNames_ always hold the same names.
    valueOrder_.push_back(words[1].text);
    nameMentions_.push_back({words[1].text, true, spanOf(words, 1, 2, lineNo), spanOf(words, 0, 3, lineNo), at->second.index});
  }

  // Each byte of the string pushed and written: Push code, OutputChar.
  void print(const std::vector<Word>& words, int lineNo) {
    if (words.size() != 2 || !words[1].quoted) return fail(lineNo, words[0].column, std::string(msg::kPrintOneString));
    // An empty string emits nothing and leaves last_ alone, so it does not count as an
    // instruction.
    if (words[1].text.empty()) return;
    Piece p;
    const std::string push = tokenChars(info(Opcode::Push).tokens);
    const std::string output = tokenChars(info(Opcode::OutputChar).tokens);
    for (char c : words[1].text) {
      p.bytes += push;
      // For the byte A the literal is that of 65: a space for the sign, then the bits 1000001 as
      // tabs and spaces, then a line feed.
      p.bytes += numberLiteral(std::to_string(static_cast<unsigned char>(c)));
      p.bytes += output;
    }
    pieces_.push_back(std::move(p));
    last_ = {true, true, Opcode::OutputChar, "OutputChar", lineNo, words[0].column, lengthOf(words[0])};
  }

  // The reason a line matches no instruction form, at the word that is wrong.
  void unknownInstruction(const std::vector<Word>& words, int lineNo) {
    const Word& first = words[0];
    const bool plain = !first.quoted && !first.character;
    // These first words are right in themselves, so the fault lies in the second word, or in its
    // absence, and is reported there.
    for (std::string_view group : {"Infix", "If"}) {
      if (!plain || first.text != group) continue;
      const bool infix = group == "Infix";
      if (words.size() == 1) {
        // Points just past the word, where the missing one should stand.
        const int column = static_cast<int>(first.column + first.text.size());
        return fail(lineNo, column, std::string(infix ? msg::kInfixAlone : msg::kIfAlone));
      }
      const Word& second = words[1];
      // A literal is never a misspelt operator or test, so nothing is suggested for it.
      const std::string suggestion = second.quoted || second.character ? std::string()
                                                                        : closest(second.text, secondWords(forms_, group));
      std::string m = didYouMean(infix ? msg::kUnknownOperator : msg::kUnknownTest, wordText(second), suggestion);
      m += infix ? msg::kOperatorChoices : msg::kTestChoices;
      return fail(lineNo, second, m, suggestion);
    }
    const std::string suggestion = plain ? closest(first.text, firstWords(forms_)) : std::string();
    fail(lineNo, first, didYouMean(msg::kUnknownInstruction, wordText(first), suggestion), suggestion);
  }

  void instruction(const std::vector<Word>& words, int lineNo) {
    if (const OpcodeForm* match = longestForm(words)) {
      if (match->arg == ArgKind::None) {
        const std::size_t errorsBefore = errors_.size();
        instructionWith(*match, words, lineNo);
        // Forms without an argument get their Statement here, and only if the line had no surplus
        // words; instructionWith records those with one, once the argument has been read.
        if (errors_.size() == errorsBefore)
          statements_.push_back({LineKind::Instruction, opcodeOf(*match), spanOf(words, 0, match->words.size(), lineNo), {lineNo, 0, 0}, {}});
        return;
      }
      return instructionWith(*match, words, lineNo);
    }
    unknownInstruction(words, lineNo);
  }

  // The longest textual form that the line begins with.
  const OpcodeForm* longestForm(const std::vector<Word>& words) const {
    // Points into forms_, which does not change after construction, so the pointer stays valid and
    // opcodeOf can take its index.
    const OpcodeForm* match = nullptr;
    for (const OpcodeForm& f : forms_) {
      if (f.words.size() > words.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < f.words.size() && same; ++k)
        same = isKeyword(words[k], f.words[k]);
      // The length decides because one form's words could be the beginning of another's; of
      // equally long matches the first stays.
      if (same && (!match || f.words.size() > match->words.size())) match = &f;
    }
    return match;
  }

  void instructionWith(const OpcodeForm& form, const std::vector<Word>& words, int lineNo) {
    const OpcodeForm* match = &form;
    // The words before this index are the form itself; the argument, if the form takes one, stands
    // exactly here.
    std::size_t argAt = match->words.size();
    Piece p;
    p.bytes = tokenChars(match->tokens);
    if (match->arg == ArgKind::None) {
      if (argAt < words.size())
        return fail(lineNo, words[argAt],
                    std::string(msg::kUnexpected) + joinWords(words, argAt) + std::string(msg::kTakesNoArgument));
      pieces_.push_back(std::move(p));
      noteLast(*match, words, lineNo);
      return;
    }
    if (argAt >= words.size()) {
      // The last word is part of the form, hence unquoted, and its text length is its source
      // length: for Push at column 1 the missing number is reported at column 5.
      int column = static_cast<int>(words.back().column + words.back().text.size());
      return fail(lineNo, column, std::string(match->arg == ArgKind::Number ? msg::kMissingNumber : msg::kMissingLabel));
    }
    if (argAt + 1 < words.size())
      return fail(lineNo, words[argAt + 1],
                  std::string(msg::kUnexpected) + joinWords(words, argAt + 1) + std::string(msg::kAfterArgument));
    const Word& arg = words[argAt];
    Statement st;
    st.op = opcodeOf(*match);
    st.words = spanOf(words, 0, argAt, lineNo);
    st.argument = spanOf(words, argAt, argAt + 1, lineNo);

    if (match->arg == ArgKind::Number) {
      std::string literal;
      // Looked up while the line is read, so a name has to be given above its first use. A name
      // cannot begin with a digit, a sign or a parenthesis, so it never hides a number.
      const auto named = arg.quoted || arg.character ? valueNames_.end() : valueNames_.find(arg.text);
      if (named != valueNames_.end()) {
        literal = numberLiteral(std::to_string(named->second.value));
      } else if (arg.character) {
        literal = numberLiteral(std::to_string(static_cast<unsigned char>(arg.text[0])));
      } else if (!arg.quoted) {
        std::string_view n = arg.text;
        // One pair of parentheses may surround the number, so (-5) is read as -5.
        if (n.size() >= 2 && n.front() == '(' && n.back() == ')') n = n.substr(1, n.size() - 2);
        literal = numberLiteralOf(n);
      }
      if (literal.empty()) {
        // A misspelt name: the closest of those given so far.
        std::string suggestion;
        if (!arg.quoted && !arg.character && isValueName(arg.text)) suggestion = closest(arg.text, valueOrder_);
        if (!suggestion.empty())
          return fail(lineNo, arg, didYouMean(msg::kNotANumber, arg.text, suggestion), suggestion);
        return fail(lineNo, arg, std::string(msg::kNotANumber) + joinWords(words, argAt) + std::string(msg::kNumberForms));
      }
      // The false marks a use, as opposed to the definition recorded by name(); a use has no
      // whole-statement span.
      if (named != valueNames_.end()) nameMentions_.push_back({arg.text, false, st.argument, {}, named->second.index});
      p.bytes += literal;
      pieces_.push_back(std::move(p));
      // Chooses in the same order as the literal above, so the statement shows the number that is
      // pushed, in decimal: 0x1F gives 31.
      st.value = named != valueNames_.end() ? std::to_string(named->second.value)
                 : arg.character            ? std::to_string(static_cast<unsigned char>(arg.text[0]))
                                            : decimalOf(arg.text);
      statements_.push_back(std::move(st));
      noteLast(*match, words, lineNo);
      return;
    }
    LabelRef ref{{}, wordText(arg), false, lineNo, arg.column, lengthOf(arg)};
    if (arg.character) {
      return fail(lineNo, arg, std::string(msg::kLabelNotCharacter));
    } else if (arg.quoted) {
      if (arg.text.find_first_not_of(" \t") != std::string::npos)
        return fail(lineNo, arg, std::string(msg::kLabelSpacesTabs));
      // bareLabelString makes the bare labels longer than this, so all quoted labels must have
      // been seen before it is called.
      longestQuoted_ = std::max(longestQuoted_, arg.text.size());
      p.bytes += labelLiteral(arg.text);
      ref.key = "q" + arg.text;
    } else {
      if (!isBareName(arg.text))
        return fail(lineNo, arg, std::string(msg::kNotALabel) + arg.text + std::string(msg::kLabelForms));
      // Names are numbered from 0 in order of first appearance, in a Label or in a transfer; later
      // mentions keep the number.
      if (bareNumbers_.emplace(arg.text, bareNumbers_.size()).second) bareOrder_.push_back(arg.text);
      p.bareLabel = arg.text;
      ref.key = "n" + arg.text;
      ref.bare = true;
    }
    pieces_.push_back(std::move(p));
    statements_.push_back(std::move(st));
    const Opcode op = opcodeOf(*match);
    // Copied from ref before the move into transfers_ below.
    labels_.push_back({ref.key, ref.written, ref.bare, op == Opcode::Label, {lineNo, ref.column, ref.length}});
    if (op == Opcode::Label) {
      // Keeps the first Label of a key, the one that the warning about a second says counts.
      const auto [at, first] = definitions_.emplace(ref.key, ref);
      if (!first)
        warn(lineNo, arg.column, ref.length,
             std::string(msg::kDefinedAgain) + ref.written + std::string(msg::kDefinedAgainAt) +
                 std::to_string(at->second.line) + std::string(msg::kDefinedAgainEnd));
      if (ref.bare) definedNames_.push_back(arg.text);
    } else {
      // Not checked yet, because the Label may still follow further down.
      transfers_.push_back(std::move(ref));
    }
    noteLast(*match, words, lineNo);
  }

  Opcode opcodeOf(const OpcodeForm& form) const {
    // Works only on a reference to an element of forms_ itself, never on a copy, and relies on the
    // forms standing in the order of the Opcode values.
    return static_cast<Opcode>(&form - forms_.data());
  }

  void noteLast(const OpcodeForm& form, const std::vector<Word>& words, int lineNo) {
    std::string text;
    for (const std::string& w : form.words) {
      if (!text.empty()) text.push_back(' ');
      text.append(w);
    }
    if (form.arg != ArgKind::None) {
      text.push_back(' ');
      text.append(wordText(words[form.words.size()]));
    }
    // Leaves out nothing of the instruction: for If Zero loop it is 2 words and 1 argument.
    const std::size_t count = form.words.size() + (form.arg != ArgKind::None ? 1 : 0);
    last_ = {true, true, opcodeOf(form), text, lineNo, words[0].column, spanOf(words, 0, count, lineNo).length};
  }

  void warnUndefinedTargets() {
    for (const LabelRef& t : transfers_) {
      if (definitions_.count(t.key) != 0) continue;
      // Only names are compared; a quoted label is spaces and tabs and has no near spelling to
      // offer.
      const std::string suggestion = t.bare ? closest(t.written, definedNames_) : std::string();
      warn(t.line, t.column, t.length, didYouMean(msg::kUndefinedTarget, t.written, suggestion), suggestion);
    }
  }

  void warnRunningPastTheEnd() {
    // Also the case for a file that holds nothing but comments, names and empty print strings.
    if (!last_.any) {
      warn(0, 0, 0, std::string(msg::kNoInstruction));
      return;
    }
    if (!last_.known || neverFallsThrough(last_.op)) return;
    warn(last_.line, last_.column, last_.length, std::string(msg::kRunsPastEnd) + last_.text + std::string(msg::kRunsPastEndEnd));
  }

  std::string bareLabelString(const std::string& name) const {
    std::size_t k = bareNumbers_.at(name);
    // One more than the longest quoted label keeps the two kinds from being equal, and the binary
    // width gives each name its own pattern. With three names and no quoted label the width is
    // max(1, 2) = 2, and the labels are two spaces, space tab, and tab space. The size is at least
    // 1 here, since at() above has found the name.
    std::size_t width = std::max(longestQuoted_ + 1, binaryWidth(bareNumbers_.size() - 1));
    std::string s(width, ' ');
    // Writes the lowest bit at the right end; positions not reached stay spaces, the zero digits.
    for (std::size_t i = 0; i < width && k != 0; ++i, k >>= 1)
      if (k & 1) s[width - 1 - i] = '\t';
    return s;
  }

  Options options_;
  std::vector<OpcodeForm> forms_ = opcodeForms();
  std::vector<Piece> pieces_;
  std::vector<Diagnostic> errors_;
  std::vector<Diagnostic> warnings_;
  std::map<std::string, std::size_t> bareNumbers_;  // emplace keeps the first number
  std::vector<std::string> bareOrder_;
  std::size_t longestQuoted_ = 0;
  std::map<std::string, LabelRef> definitions_;  // the first Label of each label
  std::vector<std::string> definedNames_;
  std::vector<LabelRef> transfers_;
  std::vector<Statement> statements_;
  std::vector<LabelMention> labels_;
  Last last_;
  struct NamedValue {
    std::string name;
    bool cell;
    std::int64_t value;
    // The line of the definition, quoted when the name is given again.
    int line;
    std::size_t index;  // in the order of the text, as Assembly::names has them
  };
  std::map<std::string, NamedValue> valueNames_;
  std::vector<std::string> valueOrder_;
  std::vector<NameMention> nameMentions_;

 public:
  // Follows valueOrder_ rather than the map's alphabetical order, so the index in each NameMention
  // finds its value here.
  std::vector<srcmap::NamedValue> namedValues() const {
    std::vector<srcmap::NamedValue> out;
    for (const std::string& n : valueOrder_) {
      const NamedValue& v = valueNames_.at(n);
      out.push_back({v.name, v.cell, v.value});
    }
    return out;
  }
};

// Edit distance with adjacent transpositions counted as one edit.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b; row 0 and
  // column 0 are pure insertions and deletions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two swapped neighbours cost 1 instead of 2: for ab and ba, d[2][2] becomes d[0][0] + 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// Changes the ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The tokens of a number literal for z.
std::string literalOf(mpz_t z) {
  std::string out;
  out.push_back(mpz_sgn(z) < 0 ? '\t' : ' ');
  // Overwrites the caller's number with its absolute value, after the sign has been written.
  mpz_abs(z, z);
  // Zero gets a sign and no digits; mpz_sizeinbase gives 1 for it and would add one. As an
  // example, -5 gives tab, then tab space tab for 101, then the line feed.
  if (mpz_sgn(z) != 0) {
    for (std::size_t bit = mpz_sizeinbase(z, 2); bit-- > 0;) out.push_back(mpz_tstbit(z, bit) ? '\t' : ' ');
  }
  out.push_back('\n');
  return out;
}

}  // namespace

Assembly assemble(std::string_view text, const Options& options) { return Assembler{options}.run(text); }

std::string closest(std::string_view word, const std::vector<std::string>& candidates) {
  // The limit of 64, applied to the candidates below as well, bounds the distance table.
  if (word.empty() || word.size() > 64) return {};
  const std::string w = lower(word);
  // A difference in case alone wins over any distance, so push gives Push at once.
  for (const std::string& c : candidates)
    if (lower(c) == w && c != word) return c;
  std::string best;
  // One more than the largest distance allowed, so the first candidate that is near enough is
  // taken; after that only a strictly nearer one replaces it.
  std::size_t bestDistance = 3;
  for (const std::string& c : candidates) {
    if (c == word || c.size() > 64) continue;
    // Short words get one edit, since two would match almost anything: Jmp is one edit from Jump
    // and is accepted.
    const std::size_t allowed = std::min(c.size(), word.size()) <= 4 ? 1 : 2;
    const std::size_t d = editDistance(w, lower(c));
    if (d <= allowed && d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

std::string numberLiteral(std::string_view decimal) {
  bool negative = false;
  if (!decimal.empty() && (decimal.front() == '-' || decimal.front() == '+')) {
    negative = decimal.front() == '-';
    decimal.remove_prefix(1);
  }
  // Checked before z is initialised, so the early return has nothing to clear. GMP would also let
  // blanks through.
  if (decimal.empty() || decimal.find_first_not_of("0123456789") != std::string_view::npos) return {};
  mpz_t z;
  mpz_init_set_str(z, std::string(decimal).c_str(), 10);
  // Negating zero leaves zero, so -0 gets the literal of 0, with a space for its sign.
  if (negative) mpz_neg(z, z);
  std::string out = literalOf(z);
  mpz_clear(z);
  return out;
}

namespace {

// Reads a number in assembly form into z (initialised here); false when
// `text` is no such number, z then left uninitialised.
bool readNumber(std::string_view text, mpz_t z) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  std::string_view allowed = "0123456789";
  // Something must follow the prefix: a bare 0x stays decimal and fails on its x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    allowed = "0123456789abcdefABCDEF";
    digits.remove_prefix(2);
  } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'o' || digits[1] == 'O')) {
    base = 8;
    allowed = "01234567";
    digits.remove_prefix(2);
  }
  if (digits.empty() || digits.find_first_not_of(allowed) != std::string_view::npos) return false;
  // The base is passed explicitly, so leading zeros mean nothing special: 010 is ten and 0o10 is
  // eight.
  mpz_init_set_str(z, std::string(digits).c_str(), base);
  if (negative) mpz_neg(z, z);
  return true;
}

std::string decimalOf(std::string_view text) {
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
  mpz_t z;
  if (!readNumber(text, z)) return {};
  // GMP asks for room for the digits, a sign and the final zero byte. The digit count may be one
  // too high, so the string is cut to its real length afterwards.
  std::string out(mpz_sizeinbase(z, 10) + 2, '\0');
  mpz_get_str(out.data(), 10, z);
  out.resize(std::char_traits<char>::length(out.c_str()));
  mpz_clear(z);
  return out;
}

}  // namespace

std::string numberLiteralOf(std::string_view text) {
  mpz_t z;
  if (!readNumber(text, z)) return {};
  std::string out = literalOf(z);
  mpz_clear(z);
  return out;
}

std::vector<LineWord> wordsOfLine(std::string_view line, int lineNo) {
  std::vector<Word> words;
  std::vector<Diagnostic> ignored;
  // The errors are ignored, so a line with a malformed literal gives the words in front of it.
  splitWords(line, lineNo, words, ignored);
  std::vector<LineWord> out;
  for (const Word& w : words) {
    const Span span{lineNo, w.column, lengthOf(w)};
    // Takes the source characters, with quotes and escapes, and not the bytes they denote. A
    // semicolon comes back as a word of its own.
    out.push_back({std::string(line.substr(static_cast<std::size_t>(w.column - 1), static_cast<std::size_t>(span.length))),
                   span, w.quoted || w.character});
  }
  return out;
}

bool isBareName(std::string_view s) {
  if (s.empty()) return false;
  // A digit may come first, so 12 is a label name, though isValueName refuses it as the name of a
  // number.
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool isValueName(std::string_view name) { return isBareName(name) && !(name[0] >= '0' && name[0] <= '9'); }

std::string labelLiteral(std::string_view label) {
  // The characters go out last first: space tab tab becomes tab tab space and then the line feed
  // that ends the literal.
  std::string out(label.rbegin(), label.rend());
  out.push_back('\n');
  return out;
}

srcmap::SourceMap sourceMap(const Assembly& assembly, std::string_view fileName) {
  srcmap::SourceMap map;
  map.program = srcmap::idOf(assembly.program);
  map.files.emplace_back(fileName);
  for (const BareLabel& b : assembly.bareLabels) map.labels.push_back({b.name, b.label});
  map.values = assembly.names;
  // Decode the program as the interpreter does; each position belongs to
  // the line whose bytes hold its first token.
  const std::string_view program = assembly.program;
  Tokeniser tokeniser{std::string(program)};
  LabelTable table;
  Decoder decoder(tokeniser, table);
  std::uint32_t position = 0;
  for (;;) {
    std::size_t first = tokeniser.consumed();
    const Decoded d = decoder.next();
    // Ends the map at the first position that does not decode, whether the text is over or holds
    // no instruction there.
    if (d.status != DecodeStatus::Decoded) break;
    // The loop needs only the place of the instruction, so the number that came with a Push is
    // given back here.
    if (info(d.instr.op).arg == ArgKind::Number) release(d.instr.pushValue());
    // Skips bytes that are no tokens. After a line such as bytes "abc" the next instruction's
    // decoding starts at the a, but its first token lies in the following line's bytes.
    first = program.find_first_of(" \t\n", first);
    // Finds the first origin beyond the token; the one before it owns the byte. With origins at 0,
    // 4 and 9 and a token at 6, that is the one at 4. Where an empty piece shares an offset with
    // the next one, the later line is chosen.
    auto after = std::upper_bound(assembly.origins.begin(), assembly.origins.end(), first,
                                  [](std::size_t offset, const Origin& o) { return offset < o.offset; });
    if (after != assembly.origins.begin()) {
      const Origin& o = *(after - 1);
      map.places.push_back({position, {0, static_cast<std::uint32_t>(o.line), static_cast<std::uint32_t>(o.column)}});
    }
    ++position;
    // The end of the text cut this instruction's literal off, so nothing can follow it.
    if (d.cutOff) break;
  }
  return map;
}

}  // namespace quorin::asmtext
