#pragma once
// The quorin disassembler: a program's source bytes decoded, with the
// interpreter's own tokeniser and decoder, into a numbered listing of its
// instructions in their textual forms, which quorin-asm assembles back to
// exactly the program's tokens.
//
// Each decoded instruction is one line, `N: FORM`, where N is its position.
// An instruction whose tokens its textual form would not give back (a Push
// number written with leading zero digits or as minus zero, or a Push
// without a sign, whose value fails when it is needed) is written as a
// `raw` line of its tokens with the meaning in a comment. Where decoding
// stops early (an unrecognised opcode, a literal cut off by the end of the
// text) the rest of the tokens follow as `raw` lines, so that the listing
// still holds every token of the program.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorin::distext {

struct Options {
  // Write labels as short names (L12 for the label first defined by the
  // Label at position 12, undefined1, undefined2, ... for labels that no
  // Label defines) instead of their exact quoted characters. quorin-asm
  // gives each name a label of its own, so the program assembled from such
  // a listing behaves the same but its label tokens differ.
  bool names = false;
};

enum class Stop {
  End,           // the text ended where an instruction would start
  Unrecognised,  // the tokens at `offset` begin no opcode, or the text ends inside one
  CutOffNumber,  // the text ends inside the number literal of the last Push
  CutOffLabel,   // the text ends inside the label literal of the last instruction
};

struct Disassembly {
  std::string listing;        // the lines, each ending in a line feed
  std::size_t instructions = 0;  // positions decoded (a cut-off one included)
  Stop stop = Stop::End;
  std::size_t offset = 0;     // the byte offset where decoding stopped
  std::size_t line = 0;       // and its line and column in the text, from 1
  std::size_t column = 0;
  std::string reason;         // one sentence: where and why decoding stopped
};

Disassembly disassemble(std::string_view text, const Options& options = {});

}  // namespace quorin::distext
