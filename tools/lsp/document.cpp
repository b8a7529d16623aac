/*
 * Keeps a text beside a table of where its lines start, and converts places in it between byte
 * columns and UTF-16 units. replace() sets both and drops the old analysis; the first request for
 * the assembly, stack check or warnings then computes all three together and keeps them until the
 * next replace(). The label, name and statement lookups go through the same path and search its
 * lists by line, so the pointers they return last only until the next replace().
 */
#include "document.hpp"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorin::lsp {

namespace {

// Texts from this size on give the memory of their analysis back at once.
constexpr std::size_t kLargeText = 64u << 10;

// The bytes a UTF-8 sequence starting with `lead` takes; a stray byte counts as one.
std::size_t sequenceLength(unsigned char lead) {
  // Continuation bytes and values from 0xF8 up count as one, so a walk over malformed text still
  // moves forward.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// UTF-16 code units of the sequence (a stray byte counts as one).
int units(std::size_t bytes) { return bytes == 4 ? 2 : 1; }

}  // namespace

void releaseMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void Document::replace(std::string text) {
  text_ = std::move(text);
  lineStarts_.assign(1, 0);
  for (std::size_t i = 0; i < text_.size(); ++i)
    if (text_[i] == '\n') lineStarts_.push_back(i + 1);
  assembly_ = {};
  stack_ = {};
  warnings_ = {};
  analysed_ = false;
}

const asmtext::Assembly& Document::assembly() {
  if (!analysed_) {
    assembly_ = asmtext::assemble(text_);
    assembly_.program = {};  // only the facts of the text are kept
    // Emptying a container may keep its capacity, so this asks for the memory back.
    assembly_.program.shrink_to_fit();
    assembly_.origins = {};
    assembly_.statements.shrink_to_fit();
    assembly_.labels.shrink_to_fit();
    assembly_.nameMentions.shrink_to_fit();
    // The checker sees the assembly after its program and origins are emptied, and so must not
    // depend on them.
    stack_ = asmtext::checkStack(assembly_);
    warnings_ = asmtext::allWarnings(assembly_, stack_);
    // Set last, so that if a step above throws, the next request analyses again.
    analysed_ = true;
    // The assembler's and the checker's working memory, given back.
    if (text_.size() > kLargeText) releaseMemory();
  }
  return assembly_;
}

const asmtext::StackCheck& Document::stack() {
  assembly();
  return stack_;
}

const std::vector<asmtext::Diagnostic>& Document::warnings() {
  assembly();
  return warnings_;
}

std::string_view Document::line(int lineNo) const {
  if (lineNo < 1 || lineNo > lineCount()) return {};
  const std::size_t start = lineStarts_[static_cast<std::size_t>(lineNo - 1)];
  const std::size_t end = static_cast<std::size_t>(lineNo) < lineStarts_.size()
                              ? lineStarts_[static_cast<std::size_t>(lineNo)] - 1
                              : text_.size();
  return std::string_view(text_).substr(start, end - start);
}

int Document::character(int lineNo, int column, Encoding encoding) const {
  const std::string_view l = line(lineNo);
  const std::size_t bytes = std::min<std::size_t>(column > 1 ? static_cast<std::size_t>(column - 1) : 0, l.size());
  if (encoding == Encoding::Utf8) return static_cast<int>(bytes);
  int out = 0;
  for (std::size_t i = 0; i < bytes;) {
    // Cut to what is left of the line, as a sequence may be incomplete. With characters of 2, 4
    // and 1 bytes, column 7 has 6 bytes before it, which make 1 + 2 = 3 units.
    const std::size_t n = std::min(sequenceLength(static_cast<unsigned char>(l[i])), l.size() - i);
    out += units(n);
    i += n;
  }
  return out;
}

int Document::column(int lineNo, int character, Encoding encoding) const {
  const std::string_view l = line(lineNo);
  if (character <= 0) return 1;
  if (encoding == Encoding::Utf8) return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(character), l.size())) + 1;
  std::size_t i = 0;
  // Whole sequences are stepped over, so a character in the middle of a surrogate pair gives the
  // column after that pair.
  for (int seen = 0; i < l.size() && seen < character;) {
    const std::size_t n = std::min(sequenceLength(static_cast<unsigned char>(l[i])), l.size() - i);
    seen += units(n);
    i += n;
  }
  return static_cast<int>(i) + 1;
}

std::size_t Document::offset(int lineNo, int character, Encoding encoding) const {
  if (lineNo < 1) return 0;
  if (lineNo > lineCount()) return text_.size();
  return lineStarts_[static_cast<std::size_t>(lineNo - 1)] + static_cast<std::size_t>(column(lineNo, character, encoding) - 1);
}

bool covers(const asmtext::Span& span, int lineNo, int column) {
  return span.line == lineNo && span.length > 0 && column >= span.column && column <= span.column + span.length;
}

namespace {

// The mention among `mentions` (in the order of the text) whose word covers a place.
template <typename Mention>
const Mention* mentionAt(const std::vector<Mention>& mentions, int lineNo, int column) {
  // Finds the first mention on the line, which needs the list sorted by line; where two words
  // touch, the earlier one wins.
  auto it = std::lower_bound(mentions.begin(), mentions.end(), lineNo,
                             [](const Mention& m, int l) { return m.span.line < l; });
  for (; it != mentions.end() && it->span.line == lineNo; ++it)
    if (covers(it->span, lineNo, column)) return &*it;
  return nullptr;
}

}  // namespace

const asmtext::LabelMention* Document::labelAt(int lineNo, int column) {
  return mentionAt(assembly().labels, lineNo, column);
}

const asmtext::NameMention* Document::nameAt(int lineNo, int column) {
  return mentionAt(assembly().nameMentions, lineNo, column);
}

const asmtext::Statement* Document::statementAt(int lineNo, int column) {
  const auto& statements = assembly().statements;
  auto it = std::lower_bound(statements.begin(), statements.end(), lineNo,
                             [](const asmtext::Statement& s, int l) { return s.words.line < l; });
  for (; it != statements.end() && it->words.line == lineNo; ++it) {
    // The range runs from the first word to the end of the argument, gaps included: words at
    // column 3 and an argument at column 8 of length 2 cover columns 3 to 10.
    const asmtext::Span& last = it->argument.length > 0 ? it->argument : it->words;
    if (column >= it->words.column && column <= last.column + last.length) return &*it;
  }
  return nullptr;
}

}  // namespace quorin::lsp
