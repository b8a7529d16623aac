#pragma once
// An open document: its text, what the assembler makes of it, and the
// places of the protocol (lines from 0, characters in UTF-8 bytes or UTF-16
// code units) turned into the assembler's (lines and byte columns from 1).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "assembler.hpp"
#include "stack_check.hpp"

namespace quorin::lsp {

enum class Encoding { Utf8, Utf16 };

// Gives freed memory back to the system, after a large document is
// analysed or closed or a large answer sent: the server's size follows the
// documents open, not the largest work it has done.
void releaseMemory();

class Document {
 public:
  explicit Document(std::string text) { replace(std::move(text)); }

  void replace(std::string text);
  const std::string& text() const { return text_; }

  // The assembly of the current text and what the stack checker found in
  // it, made on the first request after a change.
  const asmtext::Assembly& assembly();
  const asmtext::StackCheck& stack();
  // The warnings as quorin-asm gives them: the assembler's and the checker's.
  const std::vector<asmtext::Diagnostic>& warnings();

  int lineCount() const { return static_cast<int>(lineStarts_.size()); }
  // Line `lineNo` (from 1) without its line feed; empty past the end.
  std::string_view line(int lineNo) const;

  // A byte column (from 1) of a line as a protocol character (from 0), and back.
  int character(int lineNo, int column, Encoding encoding) const;
  int column(int lineNo, int character, Encoding encoding) const;
  // The byte offset in the text of a protocol place; past the end: the end.
  std::size_t offset(int lineNo, int character, Encoding encoding) const;

  // The label named at a place (line and byte column from 1), if any.
  const asmtext::LabelMention* labelAt(int lineNo, int column);
  // The cell or const name named at a place, if any.
  const asmtext::NameMention* nameAt(int lineNo, int column);
  // The statement at a place (a line may hold several, apart by `;`): the
  // one whose words and argument cover the column, if it assembled.
  const asmtext::Statement* statementAt(int lineNo, int column);

 private:
  std::string text_;
  std::vector<std::size_t> lineStarts_;
  asmtext::Assembly assembly_;
  asmtext::StackCheck stack_;
  std::vector<asmtext::Diagnostic> warnings_;
  bool analysed_ = false;
};

// Whether a span covers a byte column, its end included (a cursor just past
// a word is still on it).
bool covers(const asmtext::Span& span, int lineNo, int column);

}  // namespace quorin::lsp
