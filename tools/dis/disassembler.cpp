#include "disassembler.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "asm_messages.hpp"
#include "assembler.hpp"
#include "base/messages.hpp"
#include "front/decoder.hpp"
#include "front/tokeniser.hpp"
#include "isa/instruction.hpp"
#include "isa/labels.hpp"
#include "isa/tokens.hpp"
#include "numbers/value.hpp"

namespace quorin::distext {

namespace {

namespace dmsg = asmtext::msg;

// The token letters that quorin-asm's `raw` reads: S space, T tab, L line feed.
char letterOf(char c) { return listingLetterOf(*tokenOfChar(c)); }

bool isToken(char c) { return tokenOfChar(c).has_value(); }

// The letters of tokens, spaced out as `raw` lines of at most 60 letters:
// the opcode's letters stand apart from the literal's when `opcodeLength`
// is given.
std::vector<std::string> rawLines(std::string_view tokens, std::size_t opcodeLength) {
  std::vector<std::string> lines;
  std::string current(dmsg::kRaw);
  std::size_t inLine = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (inLine == 60) {
      lines.push_back(current);
      current = dmsg::kRaw;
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
    e.note = std::string(dmsg::kPushWithoutSign) +
             std::string(msg::kEmptyList) + "\"";
    return;
  }
  const std::string text = decimalText(v);
  if (sourceTokens(info(Opcode::Push).tokens) + asmtext::numberLiteral(text) == e.tokens) {
    e.form = std::string(info(Opcode::Push).text) + " " + argumentForm(v);
    return;
  }
  // The same value, written another way: a minus sign on zero, or leading 0 digits.
  const bool minusZero = knownSign(v) == 0 && !literal.empty() && literal[0] == '\t';
  const bool leadingZeros = literal.size() > 2 && literal[1] == ' ';
  std::string how;
  if (minusZero) how = dmsg::kAMinusSign;
  if (leadingZeros) how += (how.empty() ? std::string() : std::string(dmsg::kAnd)) + std::string(dmsg::kLeadingZeros);
  e.note = std::string(info(Opcode::Push).text) + " " + argumentForm(v) + std::string(dmsg::kWrittenWith) + how;
}

// Opens fresh token streams over one program, as often as needed.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::unique_ptr<Tokeniser> open() const = 0;
  // The offset in the program of an offset in the streams.
  virtual std::size_t real(std::size_t offset) const { return offset; }
};

class TextSource : public Source {
 public:
  explicit TextSource(std::string_view text, const HeldProgram* held = nullptr) : text_(text), held_(held) {}
  std::unique_ptr<Tokeniser> open() const override { return std::make_unique<Tokeniser>(std::string(text_)); }
  std::size_t real(std::size_t offset) const override { return held_ ? held_->realOffset(offset) : offset; }

 private:
  std::string_view text_;
  const HeldProgram* held_;
};

class FileSource : public Source {
 public:
  explicit FileSource(std::string path) : path_(std::move(path)) {}
  std::unique_ptr<Tokeniser> open() const override {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    // A file gone since the first walk reads as empty.
    if (fd < 0) return std::make_unique<Tokeniser>(std::string());
    return std::make_unique<Tokeniser>(fd);
  }

 private:
  std::string path_;
};

constexpr std::size_t kToTheEnd = std::numeric_limits<std::size_t>::max();

// A second token stream that follows the decoder's, so that the tokens of
// each instruction, and the lines and columns of offsets, are known without
// holding the text.
class Trail {
 public:
  Trail(std::unique_ptr<Tokeniser> tokens, const Source& source) : tokens_(std::move(tokens)), source_(source) {}

  // The offset of the next token, or kToTheEnd after the last.
  std::size_t peekOffset() {
    if (!has_) {
      const std::optional<Token> t = tokens_->next();
      if (!t) return kToTheEnd;
      token_ = charOf(*t);
      offset_ = tokens_->consumed() - 1;
      has_ = true;
    }
    return offset_;
  }

  // The tokens before `upTo`, taken from the stream.
  std::string takeBefore(std::size_t upTo) {
    std::string out;
    while (peekOffset() < upTo) out.push_back(take());
    return out;
  }

  // Takes tokens up to `limit` letters or the end; false when none were left.
  bool takeSome(std::size_t limit, std::string& out) {
    out.clear();
    while (out.size() < limit && peekOffset() != kToTheEnd) out.push_back(take());
    return !out.empty();
  }

  // The line and column of `offset`, once every token before it is taken
  // and none at or after it.
  std::string lineColumn(std::size_t offset, std::size_t& line, std::size_t& column) const {
    line = lineFeeds_ + 1;
    column = sawLineFeed_ ? source_.real(offset) - source_.real(lastLineFeed_) : source_.real(offset) + 1;
    return std::string(dmsg::kLine) + std::to_string(line) + std::string(dmsg::kColumn) + std::to_string(column);
  }

 private:
  char take() {
    peekOffset();
    has_ = false;
    if (token_ == '\n') {
      ++lineFeeds_;
      lastLineFeed_ = offset_;
      sawLineFeed_ = true;
    }
    return token_;
  }

  std::unique_ptr<Tokeniser> tokens_;
  const Source& source_;
  bool has_ = false;
  char token_ = 0;
  std::size_t offset_ = 0;
  std::size_t lineFeeds_ = 0;
  std::size_t lastLineFeed_ = 0;
  bool sawLineFeed_ = false;
};

// What the first walk learns for the second.
struct Survey {
  std::size_t positions = 0;
  bool tail = false;                          // undecodable tokens follow the last position
  std::map<LabelId, std::size_t> firstLabel;  // the first Label of each label
};

// One walk over the program. With `survey` it only learns; with `names` it
// writes the listing to `out`.
class Walk {
 public:
  Walk(const Source& source, LabelTable& table, const Options& options)
      : source_(source), lead_(source.open()), trail_(source.open(), source), table_(table), options_(options),
        decoder_(*lead_, table) {}

  // The first walk fills `survey`; the second is given it, the label
  // names and the sink.
  Disassembly run(Survey& survey, const std::vector<std::string>* names, const Sink* out);

 private:
  std::string where(std::size_t position) const {
    return options_.map ? options_.map->where(position) : std::string();
  }

  const Source& source_;
  std::unique_ptr<Tokeniser> lead_;
  Trail trail_;
  LabelTable& table_;
  const Options& options_;
  Decoder decoder_;
};

Disassembly Walk::run(Survey& survey, const std::vector<std::string>* names, const Sink* out) {
  const bool writing = out != nullptr;
  Disassembly result;
  std::size_t width = 1;
  if (writing) {
    const std::size_t lines = survey.positions + (survey.tail ? 1 : 0);
    width = std::to_string(lines == 0 ? 0 : lines - 1).size();
  }
  auto numbered = [&](std::size_t position) {
    std::string n = std::to_string(position);
    return std::string(width - n.size(), ' ') + n + ": ";
  };
  const std::string unnumbered(width + 2, ' ');
  auto emit = [&](const std::string& text) {
    if (writing) (*out)(text);
  };
  // The place in the program file of the entry being written, for the
  // offsets option.
  std::string offsetText;
  auto comment = [&](std::size_t position, const std::string& note) {
    std::string at = where(position);
    if (!offsetText.empty()) at += (at.empty() ? "" : "; ") + offsetText;
    if (at.empty()) return note.empty() ? std::string() : std::string(dmsg::kCommentMark) + note;
    return std::string(dmsg::kCommentMark) + at + (note.empty() ? "" : ": " + note);
  };

  std::size_t position = 0;
  for (;;) {
    Decoded d = decoder_.next();
    const std::size_t after = lead_->consumed();
    if (d.status == DecodeStatus::EndOfProgram) {
      result.stop = Stop::End;
      result.offset = source_.real(after);
      trail_.takeBefore(kToTheEnd);
      trail_.lineColumn(after, result.line, result.column);
      result.reason = std::string(dmsg::kTextEndsAt) + std::to_string(result.offset) + std::string(dmsg::kAfter) +
                      std::to_string(position) + std::string(position == 1 ? dmsg::kInstruction : dmsg::kInstructions);
      emit("# " + result.reason + "\n");
      break;
    }
    if (d.status == DecodeStatus::Unrecognised) {
      result.stop = Stop::Unrecognised;
      const std::size_t failStart = source_.real(trail_.peekOffset());
      std::string read;
      const std::string where = std::string(dmsg::kPosition) + std::to_string(position) + ": " + std::string(msg::kUnrecognisedInput);
      // The tokens read: an opcode's beginning cut off by the end, or a start that no opcode has.
      std::string first = trail_.takeBefore(after - 1);
      const std::size_t offending = after - 1;
      std::size_t line = 0;
      std::size_t column = 0;
      std::string lc = trail_.lineColumn(offending, line, column);
      read = first + trail_.takeBefore(after);
      if (beginsAnOpcode(abcOf(read))) {
        result.offset = source_.real(after);
        std::string more = trail_.takeBefore(kToTheEnd);
        lc = trail_.lineColumn(after, line, column);
        result.reason = where + std::string(dmsg::kAtByteOffset) + std::to_string(result.offset) + " (" + lc +
                        std::string(dmsg::kEndsInsideOpcode) + spacedLetters(read);
        read += more;
      } else {
        result.offset = source_.real(offending);
        result.reason = where + std::string(dmsg::kAtByteOffset) + std::to_string(result.offset) + " (" + lc +
                        std::string(dmsg::kNoOpcodeBegins) + spacedLetters(read);
      }
      result.line = line;
      result.column = column;
      survey.tail = true;
      // The rest of the tokens, as raw lines of at most 60 letters.
      if (writing) {
        std::string more;
        if (read.size() < 60 && trail_.takeSome(60 - read.size(), more)) read += more;
        bool firstLine = true;
        while (!read.empty()) {
          std::string text = (firstLine ? numbered(position) : unnumbered) + std::string(dmsg::kRaw);
          for (char c : read) text.push_back(letterOf(c));
          if (firstLine)
            text += std::string(dmsg::kNotAnInstruction) + std::to_string(failStart) + std::string(dmsg::kToTheEnd);
          emit(text + "\n");
          firstLine = false;
          if (!trail_.takeSome(60, read)) read.clear();
        }
      }
      emit(std::string(dmsg::kStopsAt) + result.reason + "\n");
      break;
    }

    Entry e;
    e.op = d.instr.op;
    if (writing && options_.offsets) {
      const std::size_t first = trail_.peekOffset();
      std::size_t line = 0;
      std::size_t column = 0;
      const std::string lc = trail_.lineColumn(first, line, column);
      offsetText = std::string(dmsg::kByte) + std::to_string(source_.real(first)) + ", " + lc;
    }
    e.tokens = trail_.takeBefore(after);
    e.opcodeLength = info(e.op).tokens.size();
    const ArgKind arg = info(e.op).arg;
    if (d.cutOff) {
      result.stop = arg == ArgKind::Number ? Stop::CutOffNumber : Stop::CutOffLabel;
      result.offset = source_.real(after);
      const bool number = result.stop == Stop::CutOffNumber;
      const std::string_view kind = number ? dmsg::kNumber : dmsg::kLabel;
      e.note = std::string(info(e.op).text) + std::string(dmsg::kWhose) + std::string(kind) + std::string(dmsg::kCutOffNote);
      const CodeLocation location = number ? msg::kParseNumLocation : msg::kParseStrLocation;
      const std::string lc = trail_.lineColumn(after, result.line, result.column);
      result.reason = std::string(dmsg::kPosition) + std::to_string(position) + std::string(dmsg::kTheLiteral) +
                      std::string(kind) + std::string(dmsg::kLiteralOfThis) + std::string(info(e.op).text) +
                      std::string(dmsg::kRunsToTheEnd) + std::to_string(result.offset) + " (" + lc +
                      std::string(dmsg::kRunFailsWith) +
                      std::string(location.place) + ": " + std::string(msg::kNonExhaustive) + " " +
                      std::string(location.function) + "\"";
      if (arg == ArgKind::Number) release(d.instr.pushValue());
    } else if (arg == ArgKind::Number) {
      describePush(e, d.instr.pushValue());
      release(d.instr.pushValue());
    } else {
      if (arg == ArgKind::Label) e.label = d.instr.label;
      e.form = show(d.instr, table_);
    }
    if (!writing && e.op == Opcode::Label && e.note.empty()) survey.firstLabel.emplace(e.label, position);
    if (writing) {
      if (!e.form.empty()) {
        std::string form = e.form;
        if (e.label != kBrokenLabel && names != nullptr && !(*names)[e.label].empty())
          form = std::string(info(e.op).text) + " " + (*names)[e.label];
        emit(numbered(position) + form + comment(position, {}) + "\n");
      } else {
        const std::vector<std::string> lines = rawLines(e.tokens, e.opcodeLength);
        for (std::size_t k = 0; k < lines.size(); ++k)
          emit((k == 0 ? numbered(position) : unnumbered) + lines[k] + (k == 0 ? comment(position, e.note) : "") + "\n");
      }
    }
    ++position;
    if (d.cutOff) {
      emit(std::string(dmsg::kStopsAt) + result.reason + "\n");
      break;
    }
  }
  result.instructions = position;
  survey.positions = position;
  return result;
}

// The names that the listing writes for labels, by label id: the source
// map's, then (with the names option) L and the position of the first
// Label, or undefined and a count; empty where the quoted form stands.
std::vector<std::string> labelNames(const LabelTable& table, const Survey& survey, const Options& options) {
  std::vector<std::string> names(table.size());
  std::set<std::string> taken;
  if (options.map != nullptr) {
    for (LabelId id = 0; id < table.size(); ++id) {
      if (const std::string* name = options.map->nameOf(table.name(id))) {
        names[id] = *name;
        taken.insert(*name);
      }
    }
  }
  if (!options.names) return names;
  std::size_t undefined = 0;
  for (LabelId id = 0; id < table.size(); ++id) {
    if (!names[id].empty()) continue;
    const auto first = survey.firstLabel.find(id);
    std::string name(first != survey.firstLabel.end() ? dmsg::kDefinedName : dmsg::kUndefinedName);
    name.append(std::to_string(first != survey.firstLabel.end() ? first->second : ++undefined));
    while (taken.count(name) != 0) name += "_";
    taken.insert(name);
    names[id] = std::move(name);
  }
  return names;
}

Disassembly twoWalks(const Source& source, const Options& options, const Sink& out) {
  LabelTable table;
  Survey survey;
  Walk(source, table, options).run(survey, nullptr, nullptr);
  const std::vector<std::string> names = labelNames(table, survey, options);
  return Walk(source, table, options).run(survey, &names, &out);
}

}  // namespace

std::size_t HeldProgram::realOffset(std::size_t offset) const {
  auto after = std::upper_bound(cuts.begin(), cuts.end(), offset,
                                [](std::size_t o, const std::pair<std::size_t, std::size_t>& c) { return o < c.first; });
  return after == cuts.begin() ? offset : offset + (after - 1)->second;
}

Disassembly disassemble(std::string_view text, const Options& options) {
  std::string listing;
  Disassembly d = twoWalks(TextSource(text), options, [&](std::string_view piece) { listing.append(piece); });
  d.listing = std::move(listing);
  return d;
}

bool disassembleFile(const std::string& path, const Options& options, const Sink& out, Disassembly& result,
                     std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  ::close(fd);
  result = twoWalks(FileSource(path), options, out);
  return true;
}

bool readProgram(int fd, HeldProgram& program, std::string& error) {
  constexpr std::size_t kKeptComment = 16;
  constexpr std::size_t kBlock = 64 * 1024;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  srcmap::Digest digest;
  std::size_t run = 0;
  std::size_t dropped = 0;
  bool cutting = false;
  for (;;) {
    const ssize_t n = ::read(fd, block.get(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    const std::string_view bytes(block.get(), static_cast<std::size_t>(n));
    digest.add(bytes);
    for (char c : bytes) {
      if (isToken(c)) {
        if (cutting) program.cuts.emplace_back(program.text.size(), dropped);
        cutting = false;
        run = 0;
        program.text.push_back(c);
      } else if (run < kKeptComment) {
        ++run;
        program.text.push_back(c);
      } else {
        ++dropped;
        cutting = true;
      }
    }
  }
  if (cutting) program.cuts.emplace_back(program.text.size(), dropped);
  program.id = digest.id();
  return true;
}

Disassembly disassembleHeld(const HeldProgram& program, const Options& options, const Sink& out) {
  return twoWalks(TextSource(program.text, &program), options, out);
}

}  // namespace quorin::distext
