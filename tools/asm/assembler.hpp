#pragma once
// The quorin assembler: program text in the textual forms of instructions,
// one per line, turned into the program's source bytes (space, tab, line
// feed).
//
// A line holds one of:
//   an instruction      Push 42 | Push -7 | Push (-7) | Push 'A' | Dup |
//                       Infix Plus | If Zero L | If Negative "\t " |
//                       Label "" | End ...
//   raw TOKENS          literal tokens, each letter one token: S or A for a
//                       space, T or B for a tab, L or C for a line feed
//                       (raw S T L, raw STL)
//   bytes "..."         literal bytes, comment characters included, with the
//                       escapes \n \t \r \0 \\ \" \xHH
//   print "..."         writes the string: for each of its bytes, Push the
//                       byte's code and OutputChar (same escapes)
//   cell NAME ADDRESS   names heap cell ADDRESS (0 or more): `Push NAME` then
//                       pushes the address, and the debugger knows the name
//   const NAME VALUE    names the number VALUE: `Push NAME` pushes it
// Several of these may share a line, separated by `;` (Push 7; OutputNum).
// and anything from a # outside quotes to the end of the line is a comment.
// A line may begin with a position number and a colon (`12:`), which is
// ignored: quorin-dis numbers its lines that way.
//
// The number of a Push is a name given earlier by `cell` or `const`, or
// decimal, hexadecimal (0x41) or octal (0o101),
// with an optional sign, or in parentheses as `show` writes a negative one,
// or a character literal: one byte between
// single quotes, or one of the escapes \n \t \r \0 \\ \' \" \xHH, giving
// the byte's code ('A' is 65, '\n' is 10).
//
// A label argument is either quoted, giving the label's exact characters
// (a space as itself, a tab as \t, "" the empty label), or a bare name of
// letters, digits and underscores. Bare names are numbered 0, 1, 2, ... in
// the order in which they first appear; name k becomes the label spelling k
// in binary (space 0, tab 1, most significant first), padded with spaces on
// the left to one fixed length for the whole file. That length is one more
// than the longest quoted label of the file (and at least the number of
// binary digits the largest k needs), so a bare name never equals a quoted
// label nor another bare name. Labels written with raw are not taken into
// account.
//
// A label's tokens stand in the source in the reverse of the label's
// character order, followed by the terminating line feed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "isa/instruction.hpp"
#include "source_map.hpp"

namespace quorin::asmtext {

struct Diagnostic {
  int line;    // from 1; 0 for the whole file (no place to show)
  int column;  // from 1
  std::string message;
  int length = 0;          // bytes of the word it is about from `column`; 0: a point
  std::string suggestion;  // for "did you mean": the word to write instead
  // For text over several lines (code never reached): the line it ends on
  // and the column just past it; `length` then counts on `line` only. 0: it
  // ends on `line`.
  int endLine = 0;
  int endColumn = 0;
  bool unneeded = false;  // about text that does nothing: code never reached, a label never named
};

// Where words stand in the text: a line and a column (from 1) and a length
// in bytes.
struct Span {
  int line = 0;
  int column = 0;
  int length = 0;
};

// A label as a line names it: defined by a Label, or a transfer's target.
struct LabelMention {
  std::string key;      // equal keys are the same label
  std::string written;  // as the text has it: a name, or a quoted label
  bool bare = false;
  bool definition = false;  // the argument of a Label line
  Span span;                // the label's word
};

// A name of a `cell` or `const` line where a line mentions it: the line that
// gives it, or a Push of it.
struct NameMention {
  std::string name;
  bool definition = false;  // the NAME of its `cell NAME ADDRESS` or `const NAME VALUE`
  Span span;                // the name's word
  Span whole;               // a definition: its line's words, `cell` to the value
  std::size_t value = 0;    // the entry of Assembly::names that it names
};

// Whether `name` may be given by `cell` or `const`: a bare label name that
// begins with a letter or `_`, so that no number is taken for one.
bool isValueName(std::string_view name);

enum class LineKind : std::uint8_t { Instruction, Raw, Bytes, Print };

// A line that assembles to something, with where its words stand, for the
// tools that show a text as it is edited.
struct Statement {
  LineKind kind = LineKind::Instruction;
  Opcode op = Opcode::End;  // the instruction (LineKind::Instruction only)
  Span words;               // the instruction's words (`If Zero`) or the directive
  Span argument;            // its number, label or string; length 0 without one
  std::string value;        // a Push: its number in decimal
};

// Where the bytes of one line begin in the program.
struct Origin {
  std::size_t offset;  // byte offset in the program
  int line;
  int column;          // of the line's first word
};

// A bare label name and the label it was given.
struct BareLabel {
  std::string name;
  std::string label;
};

struct Assembly {
  std::string program;  // the source bytes; meaningful only without errors
  std::vector<Diagnostic> errors;
  // Lines that assemble but probably do not do what was meant: a transfer
  // to a label that no Label line defines, a label defined twice, a last
  // instruction that runs past the end. They never stop the assembly.
  std::vector<Diagnostic> warnings;
  std::vector<Origin> origins;   // in increasing order of offset
  std::vector<BareLabel> bareLabels;  // in order of first appearance
  // The names of `cell` and `const` lines, in the order of the text; kept,
  // as the statements below, when other lines have errors.
  std::vector<srcmap::NamedValue> names;
  // Where those names are given and pushed, in the order of the text; kept
  // as `names` is.
  std::vector<NameMention> nameMentions;
  // Every line that assembled, and every label its lines name, in the order
  // of the text; kept when other lines have errors.
  std::vector<Statement> statements;
  std::vector<LabelMention> labels;

  bool ok() const { return errors.empty(); }
};

struct Options {
  // Put each line's instruction text in front of its tokens, as comment
  // bytes: its blanks become `_`, so that the program's tokens are the same
  // as without the option.
  bool listing = false;
};

Assembly assemble(std::string_view text, const Options& options = {});

// The source map of an assembled program: each decoded position's place
// (the line whose bytes hold the position's first token) in the assembly
// file `fileName`, and the bare label names.
srcmap::SourceMap sourceMap(const Assembly& assembly, std::string_view fileName);

// The tokens of a number literal for a number in assembly form: an optional
// sign, then decimal digits, 0x and hexadecimal digits, or 0o and octal
// digits. Returns an empty string when `text` is no such number.
std::string numberLiteralOf(std::string_view text);

// The closest of `candidates` to `word`, for "did you mean": the same word
// in other letter case, or one at most two edits away (one for short
// words). Empty when none is close.
std::string closest(std::string_view word, const std::vector<std::string>& candidates);

// A word of a line as the assembler splits it: up to a blank, a quote or a
// comment, or one quoted string or character literal, as written.
struct LineWord {
  std::string text;
  Span span;
  bool quoted = false;  // a "..." string or a '.' character
};

// The words of one line (without its line feed), up to a comment; a
// malformed quoted word ends them.
std::vector<LineWord> wordsOfLine(std::string_view line, int lineNo);

// Whether `name` is a bare label name: letters, digits and underscores.
bool isBareName(std::string_view name);

// The tokens of a number literal for a decimal numeral (an optional sign and
// digits): the sign (space for 0 and above, tab below), the magnitude in
// binary with space 0 and tab 1, most significant first (none for 0), then
// the line feed. Returns an empty string when `decimal` is not a numeral.
std::string numberLiteral(std::string_view decimal);

// The tokens of a label literal for the label `label` (spaces and tabs).
std::string labelLiteral(std::string_view label);

}  // namespace quorin::asmtext
