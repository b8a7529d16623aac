// The parts of AsmPlaces that need no map reader.
#include "places.hpp"

namespace quorin::debugger {

// A non-null result has a known line and a file index inside `files`, so callers such as where()
// can index `files` without a check of their own.
const AsmPlace* AsmPlaces::place(std::uint32_t position) const {
  if (position >= places.size() || places[position].line == 0 || places[position].file >= files.size())
    return nullptr;
  return &places[position];
}

std::string AsmPlaces::where(std::uint32_t position) const {
  const AsmPlace* p = place(position);
  if (p == nullptr) return {};
  return files[p->file] + ":" + std::to_string(p->line) + ":" + std::to_string(p->column);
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

std::optional<std::uint32_t> AsmPlaces::firstPositionAt(std::string_view file, std::uint32_t line) const {
  // The character before the suffix must be a slash: "a.asm" matches "src/a.asm" but not
  // "extra.asm", whose ending is only part of a longer name.
  auto matches = [&](const std::string& path) {
    if (path == file) return true;
    return path.size() > file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0 &&
           path[path.size() - file.size() - 1] == '/';
  };
  for (std::uint32_t p = 0; p < places.size(); ++p) {
    const AsmPlace* at = place(p);
    if (at != nullptr && at->line == line && matches(files[at->file])) return p;
  }
  return std::nullopt;
}

}  // namespace quorin::debugger
