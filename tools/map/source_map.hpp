#pragma once
// The source map that quorin-asm writes beside a program and that
// quorin-dis and quorin-debug read: where each instruction position of the
// program came from (assembly file, line, column) and which name each label
// was written with.
//
// The map is a text file, by default the program's path with ".map"
// appended (prog.qr -> prog.qr.map). Lines end with a line feed; fields are
// separated by one space:
//
//   quorin-map 1                     format name and version, always first
//   program SIZE DIGEST              the program file this map describes:
//                                    its size in bytes and the FNV-1a 64-bit
//                                    hash of its bytes, 16 lowercase hex digits
//   file INDEX PATH                  an assembly file, numbered from 0; PATH
//                                    is the rest of the line, with \\ for a
//                                    backslash and \n for a line feed
//   pos POSITION FILE LINE COLUMN    instruction position (from 0) came from
//                                    file FILE, LINE and COLUMN (from 1); a
//                                    position is below the program's SIZE
//   label NAME LETTERS               the label written as the name NAME is
//                                    the label LETTERS: S a space, T a tab,
//                                    in the label's character order
//   name NAME cell|constant VALUE    (version 2) NAME stands for heap cell
//                                    VALUE, or for the constant VALUE (a
//                                    decimal integer of at most 63 bits)
//
// `program` comes once, right after the header; `file` lines come before
// the `pos` lines that use them; `pos` lines are in increasing order of
// position (a position without one has no known place); `label` lines are
// in the order in which the names first appear, each name once; `name`
// lines come after them, each name once. A map without names is written as
// version 1, one with names as version 2; a reader of version 2 reads both,
// and refuses another version and any other line. A map whose `program` line
// does not match the program file belongs to another program and is not used.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::srcmap {

inline constexpr std::string_view kFormatName = "quorin-map";
inline constexpr int kVersion = 1;
// The version of a map that names cells and constants.
inline constexpr int kNamesVersion = 2;
// Appended to a program's path to give its map's path.
inline constexpr std::string_view kMapSuffix = ".map";

// Where a position came from. `line` 0: not known.
struct Place {
  std::uint32_t file = 0;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// A position that the map knows the place of.
struct PlacedPosition {
  std::uint32_t position = 0;
  Place place;
};

struct NamedLabel {
  std::string name;   // as written in the assembly
  std::string label;  // the label's characters (spaces and tabs)
};

// A name that the assembly gave a heap cell or a constant.
struct NamedValue {
  std::string name;
  bool cell = false;  // a cell's address; else a constant
  std::int64_t value = 0;
};

// What identifies a program file: its size and the digest of its bytes.
struct ProgramId {
  std::uint64_t size = 0;
  std::uint64_t digest = 0;
  bool operator==(const ProgramId&) const = default;
};

struct SourceMap {
  ProgramId program;
  std::vector<std::string> files;
  // In increasing order of position, only the positions with a place: a map
  // costs what its lines say, whatever positions they name.
  std::vector<PlacedPosition> places;
  std::vector<NamedLabel> labels;
  std::vector<NamedValue> values;

  // The place of a position, or nothing when the map does not know it.
  const Place* place(std::size_t position) const;
  // The name a label was written with, or nothing.
  const std::string* nameOf(std::string_view label) const;
  // "FILE:LINE:COLUMN" for a position (FILE as `shown` writes it), or ""
  // when unknown.
  std::string where(std::size_t position) const;
};

// The FNV-1a 64-bit hash, fed a piece at a time.
class Digest {
 public:
  void add(std::string_view bytes);
  std::uint64_t value() const { return hash_; }
  std::uint64_t size() const { return size_; }
  ProgramId id() const { return {size_, hash_}; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
  std::uint64_t size_ = 0;
};

ProgramId idOf(std::string_view programBytes);
// Reads the file at `path` in blocks; nothing when it cannot be read
// (`error` then holds the system's reason).
std::optional<ProgramId> idOfFile(const std::string& path, std::string& error);

// Bytes of a map (a path, a piece of a line) as they may be written on a
// terminal or in a comment line: a backslash as \\, control bytes as \n,
// \t, \r or \xHH, and bytes that are no UTF-8 (or a C1 control) as \xHH;
// printable text stands for itself. The result holds no line feed.
std::string shown(std::string_view bytes);

// The map's path for a program's path.
std::string mapPathFor(std::string_view programPath);

// The map as text.
std::string write(const SourceMap& map);

// Reads a map's text; on a malformed map returns nothing and sets `error`
// to "line N: what is wrong".
std::optional<SourceMap> read(std::string_view text, std::string& error);

// Reads the map file at `path`. Nothing with `error` empty when there is no
// such file; nothing with `error` set when it cannot be read or is malformed.
std::optional<SourceMap> readFile(const std::string& path, std::string& error);

}  // namespace quorin::srcmap
