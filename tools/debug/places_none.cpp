// A build without the map library: no map is read, and the debugger names
// labels and places by itself.
#include "places.hpp"

namespace quorin::debugger {

bool mapsSupported() { return false; }

std::string mapPathBeside(const std::string& programPath) { return programPath + ".map"; }

std::optional<AsmPlaces> loadPlaces(const std::string&, std::string_view, std::string& error) {
  error.clear();
  return std::nullopt;
}

}  // namespace quorin::debugger
