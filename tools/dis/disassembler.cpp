#include "isa/tokens.hpp"
#include "disassembler.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "assembler.hpp"
#include "base/messages.hpp"
#include "front/decoder.hpp"
#include "front/tokeniser.hpp"
#include "isa/instruction.hpp"
#include "isa/labels.hpp"
#include "numbers/value.hpp"

namespace quorin::distext {

namespace {

// The token letters that quorin-asm's `raw` reads: S space, T tab, L line feed.
char letterOf(char c) { return listingLetterOf(*tokenOfChar(c)); }

bool isToken(char c) { return tokenOfChar(c).has_value(); }

// The significant bytes of text[from, to).
std::string tokensIn(std::string_view text, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < text.size(); ++i)
    if (isToken(text[i])) out.push_back(text[i]);
  return out;
}

// The letters of tokens, spaced out as `raw` lines of at most 60 letters:
// the opcode's letters stand apart from the literal's when `opcodeLength`
// is given.
std::vector<std::string> rawLines(std::string_view tokens, std::size_t opcodeLength) {
  std::vector<std::string> lines;
  std::string current = "raw ";
  std::size_t inLine = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (inLine == 60) {
      lines.push_back(current);
      current = "raw ";
      inLine = 0;
    } else if (i == opcodeLength && i != 0) {
      current.push_back(' ');
    }
    current.push_back(letterOf(tokens[i]));
    ++inLine;
  }
  lines.push_back(current);
  return lines;
}

std::string spacedLetters(std::string_view tokens) {
  std::string out;
  for (char c : tokens) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(letterOf(c));
  }
  return out;
}

// Whether `tokens` (as A B C letters) is the beginning of some opcode.
bool beginsAnOpcode(std::string_view abc) {
  for (const OpcodeInfo& op : kOpcodeInfo)
    if (op.tokens.size() > abc.size() && op.tokens.substr(0, abc.size()) == abc) return true;
  return false;
}

std::string abcOf(std::string_view tokens) { return tableLettersOf(tokens); }

std::string sourceTokens(std::string_view abc) { return charsOfLetters(abc); }

// One decoded position.
struct Entry {
  Opcode op = Opcode::Fetch;
  LabelId label = kBrokenLabel;
  std::string tokens;        // its tokens, literal included
  std::string form;          // the textual form, when it gives back `tokens`
  std::string note;          // why it is written raw, when `form` is empty
  std::size_t opcodeLength = 0;
};

// The Push entry's form, or its note when the form would not give back its tokens.
void describePush(Entry& e, Value v) {
  const std::string literal = e.tokens.substr(e.opcodeLength);
  if (!isKnown(v)) {
    e.note = "Push without a sign: a run that needs its value fails with \"" +
             std::string(msg::kEmptyList) + "\"";
    return;
  }
  const std::string text = decimalText(v);
  if (sourceTokens(info(Opcode::Push).tokens) + asmtext::numberLiteral(text) == e.tokens) {
    e.form = "Push " + argumentForm(v);
    return;
  }
  // The same value, written another way: a minus sign on zero, or leading 0 digits.
  const bool minusZero = knownSign(v) == 0 && !literal.empty() && literal[0] == '\t';
  const bool leadingZeros = literal.size() > 2 && literal[1] == ' ';
  std::string how;
  if (minusZero) how = "a minus sign";
  if (leadingZeros) how += how.empty() ? "leading zero digits" : " and leading zero digits";
  e.note = "Push " + argumentForm(v) + ", written with " + how;
}

std::string lineColumn(std::string_view text, std::size_t offset, std::size_t& line, std::size_t& column) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const std::size_t nl = before.rfind('\n');
  column = nl == std::string_view::npos ? offset + 1 : offset - nl;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

Disassembly disassemble(std::string_view text, const Options& options) {
  Tokeniser tokeniser{std::string(text)};
  LabelTable table;
  Decoder decoder(tokeniser, table);
  Disassembly out;

  std::vector<Entry> entries;
  std::string tail;          // the undecodable tokens, when decoding stops on them
  std::size_t failStart = 0;
  for (;;) {
    const std::size_t before = tokeniser.consumed();
    Decoded d = decoder.next();
    const std::size_t after = tokeniser.consumed();
    if (d.status == DecodeStatus::EndOfProgram) {
      out.stop = Stop::End;
      out.offset = after;
      break;
    }
    if (d.status == DecodeStatus::Unrecognised) {
      out.stop = Stop::Unrecognised;
      const std::string read = tokensIn(text, before, after);
      failStart = before;
      while (failStart < text.size() && !isToken(text[failStart])) ++failStart;
      tail = tokensIn(text, before, text.size());
      std::size_t line = 0;
      std::size_t column = 0;
      if (beginsAnOpcode(abcOf(read))) {
        out.offset = text.size();
        out.reason = "position " + std::to_string(entries.size()) + ": " +
                     std::string(msg::kUnrecognisedInput) + " at byte offset " + std::to_string(out.offset) +
                     " (" + lineColumn(text, out.offset, line, column) + "): the text ends inside the opcode " +
                     spacedLetters(read);
      } else {
        out.offset = after - 1;
        out.reason = "position " + std::to_string(entries.size()) + ": " +
                     std::string(msg::kUnrecognisedInput) + " at byte offset " + std::to_string(out.offset) +
                     " (" + lineColumn(text, out.offset, line, column) + "): no opcode begins with " +
                     spacedLetters(read);
      }
      out.line = line;
      out.column = column;
      break;
    }
    Entry e;
    e.op = d.instr.op;
    e.tokens = tokensIn(text, before, after);
    e.opcodeLength = info(e.op).tokens.size();
    const ArgKind arg = info(e.op).arg;
    if (d.cutOff) {
      out.stop = arg == ArgKind::Number ? Stop::CutOffNumber : Stop::CutOffLabel;
      out.offset = text.size();
      const bool number = out.stop == Stop::CutOffNumber;
      e.note = std::string(info(e.op).text) + " whose " + (number ? "number" : "label") +
               " literal the end of the text cuts off";
      std::size_t line = 0;
      std::size_t column = 0;
      const CodeLocation location = number ? msg::kParseNumLocation : msg::kParseStrLocation;
      out.reason = "position " + std::to_string(entries.size()) + ": the " +
                   std::string(number ? "number" : "label") + " literal of this " +
                   std::string(info(e.op).text) + " runs to the end of the text at byte offset " + std::to_string(out.offset) + " (" +
                   lineColumn(text, out.offset, line, column) + "): a run that needs it fails with \"" +
                   std::string(location.place) + ": " + std::string(msg::kNonExhaustive) + " " +
                   std::string(location.function) + "\"";
      out.line = line;
      out.column = column;
      if (arg == ArgKind::Number) release(d.instr.pushValue());
      entries.push_back(std::move(e));
      break;
    }
    if (arg == ArgKind::Number) {
      describePush(e, d.instr.pushValue());
      release(d.instr.pushValue());
    } else {
      if (arg == ArgKind::Label) e.label = d.instr.label;
      e.form = show(d.instr, table);
    }
    entries.push_back(std::move(e));
  }
  out.instructions = entries.size();

  // Names for the labels: L and the position of the first Label that defines
  // it, or undefined and a count for those that no Label defines.
  std::map<LabelId, std::string> names;
  if (options.names) {
    for (std::size_t p = 0; p < entries.size(); ++p)
      if (entries[p].op == Opcode::Label && entries[p].note.empty())
        names.emplace(entries[p].label, "L" + std::to_string(p));
    std::size_t undefined = 0;
    for (const Entry& e : entries)
      if (e.label != kBrokenLabel && names.find(e.label) == names.end())
        names.emplace(e.label, "undefined" + std::to_string(++undefined));
  }

  const std::size_t last = entries.size() + (tail.empty() ? 0 : 1);
  const std::size_t width = std::to_string(last == 0 ? 0 : last - 1).size();
  auto numbered = [&](std::size_t position) {
    std::string n = std::to_string(position);
    return std::string(width - n.size(), ' ') + n + ": ";
  };
  auto unnumbered = [&]() { return std::string(width + 2, ' '); };

  for (std::size_t p = 0; p < entries.size(); ++p) {
    const Entry& e = entries[p];
    if (!e.form.empty()) {
      std::string form = e.form;
      if (options.names && e.label != kBrokenLabel)
        form = std::string(info(e.op).text) + " " + names.at(e.label);
      out.listing += numbered(p) + form + "\n";
      continue;
    }
    const std::vector<std::string> lines = rawLines(e.tokens, e.opcodeLength);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      out.listing += (k == 0 ? numbered(p) : unnumbered()) + lines[k];
      out.listing += k == 0 ? "  # " + e.note + "\n" : "\n";
    }
  }
  if (!tail.empty()) {
    const std::vector<std::string> lines = rawLines(tail, 0);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      out.listing += (k == 0 ? numbered(entries.size()) : unnumbered()) + lines[k];
      out.listing += k == 0 ? "  # not an instruction: the tokens from byte offset " + std::to_string(failStart) +
                                  " to the end\n"
                            : "\n";
    }
  }

  if (out.stop == Stop::End) {
    std::size_t line = 0;
    std::size_t column = 0;
    lineColumn(text, out.offset, line, column);
    out.line = line;
    out.column = column;
    out.reason = "the text ends at byte offset " + std::to_string(out.offset) + " after " +
                 std::to_string(entries.size()) + (entries.size() == 1 ? " instruction" : " instructions");
    out.listing += "# " + out.reason + "\n";
  } else {
    out.listing += "# decoding stops at " + out.reason + "\n";
  }
  return out;
}

}  // namespace quorin::distext
