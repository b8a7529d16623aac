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
//
// The listing is made in two walks over the program: the first counts the
// positions (the numbers are aligned on the colon) and finds where each
// label is first defined; the second writes the lines as it decodes them.
// A program file is read from the disk both times, in constant memory; a
// program from a pipe is held in memory first, without its comment bytes
// beyond the first 16 of each run.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "source_map.hpp"

namespace quorin::distext {

struct Options {
  // Write labels as short names (L12 for the label first defined by the
  // Label at position 12, undefined1, undefined2, ... for labels that no
  // Label defines) instead of their exact quoted characters. quorin-asm
  // gives each name a label of its own, so the program assembled from such
  // a listing behaves the same but its label tokens differ.
  bool names = false;
  // The program's source map, when there is one that matches it: labels
  // that it names are written with their names, and each line ends with
  // the assembly file and line that the position came from.
  const srcmap::SourceMap* map = nullptr;
  // End each line with the place in the program file where the
  // instruction's first token stands: its byte offset, line and column.
  bool offsets = false;
};

enum class Stop {
  End,           // the text ended where an instruction would start
  Unrecognised,  // the tokens at `offset` begin no opcode, or the text ends inside one
  CutOffNumber,  // the text ends inside the number literal of the last Push
  CutOffLabel,   // the text ends inside the label literal of the last instruction
};

struct Disassembly {
  std::string listing;        // the lines, each ending in a line feed (disassemble only)
  std::size_t instructions = 0;  // positions decoded (a cut-off one included)
  Stop stop = Stop::End;
  std::size_t offset = 0;     // the byte offset where decoding stopped
  std::size_t line = 0;       // and its line and column in the text, from 1
  std::size_t column = 0;
  std::string reason;         // one sentence: where and why decoding stopped
};

// Receives the listing piece by piece.
using Sink = std::function<void(std::string_view)>;

// The listing of a program held in memory.
Disassembly disassemble(std::string_view text, const Options& options = {});

// The listing of the program file at `path` (a regular file, read twice),
// written to `out` as it is made. False, with `error` set to the system's
// reason, when the file cannot be opened.
bool disassembleFile(const std::string& path, const Options& options, const Sink& out, Disassembly& result,
                     std::string& error);

// A program read from a descriptor that cannot be read twice (a pipe, a
// terminal, a device), held in memory without the bytes of each run of
// comment beyond its first 16. Offsets in messages are those of the bytes
// read.
struct HeldProgram {
  std::string text;
  // (offset in `text`, bytes left out before it), in increasing order.
  std::vector<std::pair<std::size_t, std::size_t>> cuts;
  srcmap::ProgramId id;  // the size and digest of every byte read

  std::size_t realOffset(std::size_t offset) const;
};

// Reads `fd` to its end. False, with `error` set to the system's reason,
// when a read is refused.
bool readProgram(int fd, HeldProgram& program, std::string& error);

// The listing of a held program, written to `out` as it is made.
Disassembly disassembleHeld(const HeldProgram& program, const Options& options, const Sink& out);

}  // namespace quorin::distext
