#pragma once
// The program file as the debugger shows it: its bytes, decoded once on the
// side with the interpreter's own decoder (the run decodes its own copy, at
// its own moments), so that every position has its byte offset, line and
// column in the file and its shown form, and every label a name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "isa/instruction.hpp"
#include "places.hpp"

namespace quorin::debugger {

// Where decoding the whole file stops.
enum class TextEnd : std::uint8_t { End, Unrecognised, CutOff };

struct FilePlace {
  std::size_t offset = 0;  // byte offset of the instruction's first token
  std::size_t line = 0;    // from 1
  std::size_t column = 0;  // from 1
};

class ProgramText {
 public:
  explicit ProgramText(std::string bytes);

  const std::string& bytes() const { return bytes_; }
  std::uint32_t count() const { return static_cast<std::uint32_t>(entries_.size()); }
  TextEnd end() const { return end_; }
  // Where decoding stopped: the end of the text, or the unrecognised tokens.
  FilePlace endPlace() const { return placeOfOffset(endOffset_); }

  Opcode op(std::uint32_t position) const { return entries_[position].op; }
  // The shown form, labels by their names: `Push 3`, `Jump loop`.
  std::string form(std::uint32_t position) const;
  FilePlace place(std::uint32_t position) const { return placeOfOffset(entries_[position].offset); }
  FilePlace placeOfOffset(std::size_t offset) const;

  // The label of a transfer or Label (its spaces and tabs), if it has one.
  const std::string* label(std::uint32_t position) const;
  // The name of a label: its name in the map, else L and the position of
  // its first Label, else its quoted characters.
  std::string labelName(std::string_view label) const;
  // The position of the first Label of a label, if any.
  std::optional<std::uint32_t> definition(std::string_view label) const;
  // The label that a name stands for: a name from the map, a generated
  // L<position>, or a quoted label ("\t ").
  std::optional<std::string> labelOfName(std::string_view name) const;
  // The names of the labels that some Label defines.
  std::vector<std::string> definedNames() const;

  void setPlaces(AsmPlaces places) { places_ = std::move(places); }
  const std::optional<AsmPlaces>& places() const { return places_; }
  // "FILE:LINE:COLUMN" of a position in the assembly, or "".
  std::string asmWhere(std::uint32_t position) const;
  // Where the assembly files that the map names are looked for: as given,
  // or beside the program. Nothing is read yet.
  void setSourcesBeside(const std::string& programPath);
  // The assembly line a position came from, without its indentation, when
  // its file can be read. A file is read when a view first needs one of its
  // lines, and only a regular file, its first kSourceMost bytes: a device, a
  // FIFO or a huge file named by a map can neither hold up nor change the
  // program's run.
  std::optional<std::string> sourceLine(std::uint32_t position) const;
  // The whole assembly file a position came from, its lines each ended by a
  // line feed, read in the same way; nothing when it cannot be read.
  std::optional<std::string> sourceFile(std::uint32_t position) const;

 private:
  struct Entry {
    Opcode op;
    std::size_t offset;
    std::string text;    // the opcode text
    std::string number;  // a Push's argument form
    std::int32_t label;  // index into labels_, or -1
  };

  std::string bytes_;
  std::vector<Entry> entries_;
  std::vector<std::size_t> lineStarts_;
  std::vector<std::string> labels_;                 // distinct labels, in order of appearance
  std::vector<std::uint32_t> labelDefinitions_;     // first Label of each, or kNone
  TextEnd end_ = TextEnd::End;
  std::size_t endOffset_ = 0;
  std::optional<AsmPlaces> places_;
  std::string sourcesBeside_;  // the program's directory, with its "/", or ""
  // By map file: its lines once it has been read (none when it cannot be).
  mutable std::vector<std::optional<std::vector<std::string>>> sources_;
  const std::vector<std::string>& sourceOf(std::uint32_t file) const;

  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
};

// The shown form of a known or pending value, without computing it.
// ("Push" literal forms are computed by the decoder and always known.)

// Whether the text looks like quorin-asm source rather than a program: the
// number of the first line that reads as an instruction of the assembler,
// or nothing.
std::optional<std::size_t> looksLikeAssembly(std::string_view text);

}  // namespace quorin::debugger
