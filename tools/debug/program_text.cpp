/*
 * Decodes the program's bytes into a table indexed by instruction position; the constructor fills
 * it, and the queries for places, labels and shown forms read it without changing it. Labels leave
 * through labelName and come back through labelOfName, so both must prefer the map's names to the
 * generated ones. The map is optional and arrives after construction, through setPlaces. Assembly
 * sources are read on demand by sourceOf and kept in sources_, for sourceLine and sourceFile to
 * share. looksLikeAssembly uses none of this state and judges raw text by the first word of its
 * lines.
 */
#include "program_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "debug_messages.hpp"
#include "front/decoder.hpp"
#include "front/tokeniser.hpp"
#include "isa/labels.hpp"
#include "isa/tokens.hpp"

namespace quorin::debugger {

namespace {

// The first word of an instruction of the assembler: of an instruction's
// textual form, or one of its own (raw tokens, bytes).
bool isAsmWord(std::string_view word) {
  for (const OpcodeInfo& i : kOpcodeInfo) {
    const std::string_view text = i.text;
    // In a text without a space, find gives npos and substr then takes the whole text, so one-word
    // forms match too.
    if (text.substr(0, text.find(' ')) == word) return true;
  }
  for (const std::string_view own : kAsmOwnWords)
    if (own == word) return true;
  return false;
}

}  // namespace

ProgramText::ProgramText(std::string bytes) : bytes_(std::move(bytes)) {
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < bytes_.size(); ++i)
    if (bytes_[i] == '\n') lineStarts_.push_back(i + 1);

  Tokeniser tokeniser{std::string(bytes_)};
  LabelTable table;
  Decoder decoder(tokeniser, table);
  // Skips characters that are not tokens, so that an offset points at the instruction itself and
  // not at a comment before it. With no token left it gives the size of the text.
  auto firstToken = [&](std::size_t from) {
    while (from < bytes_.size() && !tokenOfChar(bytes_[from]).has_value()) ++from;
    return from;
  };
  for (;;) {
    // Taken before next(), which moves the tokeniser past the instruction.
    const std::size_t before = tokeniser.consumed();
    const Decoded d = decoder.next();
    if (d.status == DecodeStatus::EndOfProgram) {
      end_ = TextEnd::End;
      endOffset_ = bytes_.size();
      break;
    }
    if (d.status == DecodeStatus::Unrecognised) {
      end_ = TextEnd::Unrecognised;
      // No entry is added for the unrecognised tokens, so count() covers only what was decoded
      // before them.
      endOffset_ = firstToken(before);
      break;
    }
    Entry e{d.instr.op, firstToken(before), std::string(info(d.instr.op).text), {}, -1};
    const ArgKind arg = info(d.instr.op).arg;
    if (arg == ArgKind::Number) {
      const Value v = d.instr.pushValue();
      e.number = isKnown(v) ? argumentForm(v) : std::string(msg::kNoSign);
      release(v);
    } else if (arg == ArgKind::Label && d.instr.label != kBrokenLabel) {
      // Labels are numbered here by first appearance, in a transfer or a Label alike. With a jump
      // to X at position 0 and Labels of X at 3 and 7, X is entered with kNone, then gets 3, and 7
      // changes nothing.
      const std::string& name = table.name(d.instr.label);
      auto found = std::find(labels_.begin(), labels_.end(), name);
      if (found == labels_.end()) {
        labels_.push_back(name);
        labelDefinitions_.push_back(kNone);
        found = labels_.end() - 1;
      }
      e.label = static_cast<std::int32_t>(found - labels_.begin());
      // The size of entries_ is the position this instruction is about to take, so this has to run
      // before the push_back below.
      if (d.instr.op == Opcode::Label && labelDefinitions_[e.label] == kNone)
        labelDefinitions_[e.label] = static_cast<std::uint32_t>(entries_.size());
    } else if (arg == ArgKind::Label) {
      e.number = std::string(msg::kCutOffLabel);
    }
    entries_.push_back(std::move(e));
    // Checked after the entry is stored: a cut-off instruction still has a position, the last one.
    if (d.cutOff) {
      end_ = TextEnd::CutOff;
      endOffset_ = bytes_.size();
      break;
    }
  }
}

FilePlace ProgramText::placeOfOffset(std::size_t offset) const {
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const std::size_t line = static_cast<std::size_t>(next - lineStarts_.begin());
  return {offset, line, offset - lineStarts_[line - 1] + 1};
}

const std::string* ProgramText::label(std::uint32_t position) const {
  if (position >= entries_.size() || entries_[position].label < 0) return nullptr;
  return &labels_[entries_[position].label];
}

std::string ProgramText::labelName(std::string_view label) const {
  if (places_) {
    if (const std::string* name = places_->nameOf(label)) return *name;
  }
  if (const auto at = definition(label)) {
    std::string name = std::to_string(*at);
    name.insert(name.begin(), 'L');
    return name;
  }
  return quotedLabel(label);
}

std::optional<std::uint32_t> ProgramText::definition(std::string_view label) const {
  const auto found = std::find(labels_.begin(), labels_.end(), label);
  if (found == labels_.end()) return std::nullopt;
  const std::uint32_t at = labelDefinitions_[found - labels_.begin()];
  if (at == kNone) return std::nullopt;
  return at;
}

std::optional<std::string> ProgramText::labelOfName(std::string_view name) const {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    std::string label;
    // The bounds leave out the closing quote, and a backslash counts only with a t before that
    // quote. A name in quotes is settled here: any other character refuses it, and the label
    // returned need not occur in the program.
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
      if (name[i] == '\\' && i + 2 < name.size() && name[i + 1] == 't') {
        label += '\t';
        ++i;
      } else if (name[i] == ' ' || name[i] == '\t') {
        label += name[i];
      } else {
        return std::nullopt;
      }
    }
    return label;
  }
  if (places_) {
    if (const std::string* label = places_->labelNamed(name)) return *label;
  }
  // Generated names are matched by making each label's name again, so a label that the map names
  // does not answer to its L form.
  for (std::size_t k = 0; k < labels_.size(); ++k)
    if (labelName(labels_[k]) == name) return labels_[k];
  return std::nullopt;
}

std::vector<std::string> ProgramText::definedNames() const {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < labels_.size(); ++k)
    if (labelDefinitions_[k] != kNone) names.push_back(labelName(labels_[k]));
  return names;
}

std::string ProgramText::form(std::uint32_t position) const {
  // Not checked: the position must be below count().
  const Entry& e = entries_[position];
  std::string text = e.text;
  if (e.label >= 0) {
    text += ' ';
    text += labelName(labels_[e.label]);
  } else if (!e.number.empty()) {
    text += ' ';
    text += e.number;
  }
  return text;
}

std::string ProgramText::asmWhere(std::uint32_t position) const {
  return places_ ? places_->where(position) : std::string();
}

void ProgramText::setSourcesBeside(const std::string& programPath) {
  const std::size_t slash = programPath.rfind('/');
  sourcesBeside_ = slash == std::string::npos ? std::string() : programPath.substr(0, slash + 1);
  // Lines already read may have come from the earlier directory, so they are dropped.
  sources_.clear();
}

namespace {

// The first `most` bytes of a regular file, or nothing. The file is opened
// without waiting (a FIFO), and closed before this returns.
std::optional<std::string> readRegular(const std::string& path, std::size_t most) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // From here an empty file gives an empty string, while one that cannot be used gives nothing;
    // sourceOf tries its second path only for the latter. A read error later on keeps the bytes
    // read so far.
    bytes.emplace();
    char block[64 * 1024];
    while (bytes->size() < most) {
      const ssize_t n = ::read(fd, block, std::min(sizeof block, most - bytes->size()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes->append(block, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace

const std::vector<std::string>& ProgramText::sourceOf(std::uint32_t file) const {
  // The caller must have a map set and a file index within its list; AsmPlaces::place ensures the
  // index.
  if (sources_.size() < places_->files.size()) sources_.resize(places_->files.size());
  std::optional<std::vector<std::string>>& lines = sources_[file];
  if (lines) return *lines;
  // Filled before reading, so a file that cannot be read is remembered as having no lines and is
  // not tried again.
  lines.emplace();
  const std::string& path = places_->files[file];
  std::optional<std::string> bytes = readRegular(path, kSourceMost);
  // A relative path is tried from the working directory first, then beside the program: for a
  // program dir/p, the path a.s is next looked for as dir/a.s.
  if (!bytes && !path.empty() && path[0] != '/' && !sourcesBeside_.empty())
    bytes = readRegular(sourcesBeside_ + path, kSourceMost);
  if (!bytes) return *lines;
  std::size_t at = 0;
  // A last line without a line feed counts, and a final line feed adds no empty line: "a\r\nb\n"
  // gives "a" and "b".
  while (at < bytes->size()) {
    std::size_t end = bytes->find('\n', at);
    if (end == std::string::npos) end = bytes->size();
    std::string line = bytes->substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(std::move(line));
    at = end + 1;
  }
  return *lines;
}

std::optional<std::string> ProgramText::sourceLine(std::uint32_t position) const {
  if (!places_) return std::nullopt;
  const AsmPlace* at = places_->place(position);
  if (at == nullptr) return std::nullopt;
  const std::vector<std::string>& lines = sourceOf(at->file);
  if (at->line > lines.size()) return std::nullopt;
  const std::string& line = lines[at->line - 1];
  const std::size_t start = line.find_first_not_of(" \t");
  // A blank line was found, so it gives an empty string, not nothing.
  if (start == std::string::npos) return std::string();
  // A line is shown up to a bound: a file of one endless line shows its start.
  if (line.size() - start > kSourceLineShown) return line.substr(start, kSourceLineShown) + std::string(msg::kCutShort);
  return line.substr(start);
}

std::optional<std::string> ProgramText::sourceFile(std::uint32_t position) const {
  if (!places_) return std::nullopt;
  const AsmPlace* at = places_->place(position);
  if (at == nullptr) return std::nullopt;
  const std::vector<std::string>& lines = sourceOf(at->file);
  if (lines.empty()) return std::nullopt;
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

std::optional<std::size_t> looksLikeAssembly(std::string_view text) {
  // A program is mostly blanks; assembly text is lines that begin with an
  // instruction's name. The first few lines that hold more than a comment
  // decide: most of them must begin with one.
  std::size_t lineNo = 0;
  // Counts only lines that are neither blank nor a comment, while lineNo counts them all, so the
  // number returned is the line's place in the file.
  std::size_t looked = 0;
  std::size_t matching = 0;
  std::optional<std::size_t> first;
  std::size_t at = 0;
  while (at < text.size() && looked < 40) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos || line[start] == '#') continue;
    line.remove_prefix(start);
    ++looked;
    const std::size_t wordEnd = std::min(line.find_first_of(" \t\r"), line.size());
    const std::string_view word = line.substr(0, wordEnd);
    // After the name, assembly has its argument or comment, or nothing; a
    // program written with quorin-asm -l has the name, then only tokens.
    const std::string_view rest = line.substr(wordEnd);
    const bool argument = rest.find_first_not_of(" \t\r") != std::string_view::npos;
    const bool bare = rest.empty() || rest == "\r";
    // "Push 3" and "Push" match, but "Push" followed only by spaces or tabs does not. The lone
    // carriage return lets files with CRLF line ends match.
    if (isAsmWord(word) && (argument || bare)) {
      ++matching;
      if (!first) first = lineNo;
    }
  }
  // Half is enough: 3 of 6 lines pass, while 2 of 5 fail, as 4 is less than 5.
  if (looked == 0 || matching * 2 < looked) return std::nullopt;
  return first;
}

}  // namespace quorin::debugger
