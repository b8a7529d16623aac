#pragma once
// What quorin-debug learns from a source map: the assembly file, line and
// column of each instruction position and the name each label was written
// with. It is read through this interface only (places.cpp, from the map
// library of tools/map when the build has it), so that the debugger works
// the same with a map or without one (generated names, program-file
// offsets).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::debugger {

struct AsmPlace {
  std::uint32_t file = 0;  // index into AsmPlaces::files
  std::uint32_t line = 0;  // from 1; 0: not known
  std::uint32_t column = 0;
};

struct AsmPlaces {
  std::vector<std::string> files;
  // In increasing order of position, only the positions with a place.
  std::vector<std::pair<std::uint32_t, AsmPlace>> places;
  // Each label's name as written, with its characters (spaces and tabs).
  std::vector<std::pair<std::string, std::string>> labels;
  // The names the assembly gave heap cells and constants.
  struct NamedValue {
    std::string name;
    bool cell = false;  // a cell's address; else a constant
    std::int64_t value = 0;
  };
  std::vector<NamedValue> values;

  const AsmPlace* place(std::uint32_t position) const;
  // "FILE:LINE:COLUMN", or "" when the map does not know the position.
  std::string where(std::uint32_t position) const;
  const std::string* nameOf(std::string_view label) const;
  const std::string* labelNamed(std::string_view name) const;
  const NamedValue* valueNamed(std::string_view name) const;
  // The lowest position that came from `line` of the file whose path is
  // `file` or ends in "/" + `file`, or from the first line after it that
  // has an instruction; nothing when none did.
  std::optional<std::uint32_t> firstPositionAt(std::string_view file, std::uint32_t line) const;
};

// Reads the map at `path` for the program whose bytes are `program`.
// Nothing with `error` empty when there is no such file; nothing with
// `error` set when it cannot be read, is malformed or describes another
// program.
std::optional<AsmPlaces> loadPlaces(const std::string& path, std::string_view program, std::string& error);

// The map's path beside a program: PROGRAM.map.
std::string mapPathBeside(const std::string& programPath);

}  // namespace quorin::debugger
