// The parts of AsmPlaces that need no map reader (the map library shows
// its paths).
#include "places.hpp"

#include <algorithm>

#include "source_map.hpp"

namespace quorin::debugger {

const AsmPlace* AsmPlaces::place(std::uint32_t position) const {
  const auto at = std::lower_bound(places.begin(), places.end(), position,
                                   [](const auto& p, std::uint32_t want) { return p.first < want; });
  if (at == places.end() || at->first != position || at->second.line == 0 || at->second.file >= files.size())
    return nullptr;
  return &at->second;
}

std::string AsmPlaces::where(std::uint32_t position) const {
  const AsmPlace* p = place(position);
  if (p == nullptr) return {};
  return srcmap::shown(files[p->file]) + ":" + std::to_string(p->line) + ":" + std::to_string(p->column);
}

// A linear search where the first match wins. The pointer refers into `labels`, so it holds only
// until that vector changes.
const std::string* AsmPlaces::nameOf(std::string_view label) const {
  for (const auto& [name, chars] : labels)
    if (chars == label) return &name;
  return nullptr;
}

const std::string* AsmPlaces::labelNamed(std::string_view name) const {
  for (const auto& [written, chars] : labels)
    if (written == name) return &chars;
  return nullptr;
}

const AsmPlaces::NamedValue* AsmPlaces::valueNamed(std::string_view name) const {
  for (const NamedValue& v : values)
    if (v.name == name) return &v;
  return nullptr;
}

std::optional<std::uint32_t> AsmPlaces::firstPositionAt(std::string_view file, std::uint32_t line) const {
  auto matches = [&](const std::string& path) {
    if (path == file) return true;
    return path.size() > file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0 &&
           path[path.size() - file.size() - 1] == '/';
  };
  // The line itself, or the first line after it that has an instruction
  // (a comment, a blank line or a directive has none); on it, the lowest
  // position.
  std::optional<std::uint32_t> best;
  std::uint32_t bestLine = 0;
  for (const auto& [p, at] : places) {
    if (at.line < line || at.line == 0 || at.file >= files.size() || !matches(files[at.file])) continue;
    if (!best || at.line < bestLine || (at.line == bestLine && p < *best)) {
      best = p;
      bestLine = at.line;
    }
  }
  return best;
}

}  // namespace quorin::debugger
