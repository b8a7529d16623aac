// Source maps read with the map library of tools/map.
#include <string>

#include "debug_messages.hpp"
#include "map_messages.hpp"
#include "places.hpp"
#include "source_map.hpp"

namespace quorin::debugger {

std::string mapPathBeside(const std::string& programPath) { return srcmap::mapPathFor(programPath); }

std::optional<AsmPlaces> loadPlaces(const std::string& path, std::string_view program, std::string& error) {
  const std::optional<srcmap::SourceMap> map = srcmap::readFile(path, error);
  // readFile has already settled error: main passes over an empty one in silence unless the user
  // named the map, and prints any other.
  if (!map) return std::nullopt;
  // Positions mean something only for the exact bytes the map was made from, so another program's
  // map is refused whole.
  if (!(map->program == srcmap::idOf(program))) {
    error = std::string(srcmap::msg::kOtherProgram);
    return std::nullopt;
  }
  AsmPlaces places;
  places.files = map->files;
  // The order is kept because AsmPlaces::place finds positions by binary search.
  for (const auto& [position, p] : map->places) places.places.push_back({position, {p.file, p.line, p.column}});
  for (const srcmap::NamedLabel& l : map->labels) places.labels.emplace_back(l.name, l.label);
  for (const srcmap::NamedValue& v : map->values) places.values.push_back({v.name, v.cell, v.value});
  return places;
}

}  // namespace quorin::debugger
