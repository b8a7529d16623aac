/*
 * Turns a source map into text and back, and answers lookups in a loaded one. Writing emits the
 * header, the program line, then files, positions, labels and names; reading goes line by line,
 * checks each against what came before it, and gives up at the first bad line, so a caller gets a
 * whole map or a reason. Reading a map does not compare its program line with a program: the
 * digest functions give the identity for the caller to compare. Position lookups are binary
 * searches and rest on the increasing order that reading enforces.
 */
#include "source_map.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "map_messages.hpp"

namespace quorin::srcmap {

namespace {

// The fields of a line, split at single spaces; the last field is the rest
// of the line when `fields` would be exceeded.
std::vector<std::string_view> split(std::string_view line, std::size_t fields) {
  // There is at least one field, empty for an empty line, and two spaces in a row give an empty
  // field between them. With 3 fields, "file 0 my dir/a" gives "file", "0" and "my dir/a", so a
  // path keeps its spaces.
  std::vector<std::string_view> out;
  while (out.size() + 1 < fields) {
    const std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos) break;
    out.push_back(line.substr(0, sp));
    line.remove_prefix(sp + 1);
  }
  out.push_back(line);
  return out;
}

// The whole text must be the number: "12x", "+1", an empty text and a value too large for T are
// all refused. A minus sign is accepted only when T is signed.
template <typename T>
bool number(std::string_view s, T& value, int base = 10) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  return ec == std::errc() && end == s.data() + s.size();
}

// Keeps a path on one line of the map; the backslash is doubled so that unescapePath can tell it
// from the start of an escape.
std::string escapePath(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

// Appends to `path`, so the caller passes an empty one; after a false return it may hold part of
// the text. A lone backslash at the end or an unknown escape is refused.
bool unescapePath(std::string_view text, std::string& path) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      path.push_back(text[i]);
      continue;
    }
    if (i + 1 >= text.size()) return false;
    const char e = text[++i];
    if (e == '\\') path.push_back('\\');
    else if (e == 'n') path.push_back('\n');
    else return false;
  }
  return true;
}

std::string hex16(std::uint64_t v) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the last digit backwards, four bits a time, so leading zeros stay and the width is
  // the 16 that read demands.
  for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kHex[v & 0xF];
  return out;
}

// The length of the UTF-8 sequence at the start of `s` that stands for a
// printable character (not a C1 control, no overlong form or surrogate),
// or 0.
std::size_t printableSequence(std::string_view s) {
  // `s` must not be empty, since b(0) is read unchecked; `tail` checks the length before it looks
  // at later bytes.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto tail = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  const unsigned char lead = b(0);
  // Leads C0 and C1 could only start overlong forms, so the range starts at C2. C2 followed by 80
  // to 9F is a C1 control.
  if (lead >= 0xC2 && lead <= 0xDF && tail(1)) return lead == 0xC2 && b(1) < 0xA0 ? 0 : 2;
  if (lead >= 0xE0 && lead <= 0xEF && tail(1) && tail(2)) {
    if (lead == 0xE0 && b(1) < 0xA0) return 0;  // overlong
    if (lead == 0xED && b(1) >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4 && tail(1) && tail(2) && tail(3)) {
    if (lead == 0xF0 && b(1) < 0x90) return 0;  // overlong
    if (lead == 0xF4 && b(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

bool isName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

const Place* SourceMap::place(std::size_t position) const {
  // Finds the first entry not below `position`, which works only while `places` is sorted; a
  // position between two entries gives nothing, not the nearest one.
  const auto at = std::lower_bound(places.begin(), places.end(), position,
                                   [](const PlacedPosition& p, std::size_t want) { return p.position < want; });
  if (at == places.end() || at->position != position || at->place.line == 0) return nullptr;
  return &at->place;
}

// A linear search where the first match wins: read refuses a repeated name, but two names may give
// the same label. The pointer is into `labels` and lasts only as long as that entry does.
const std::string* SourceMap::nameOf(std::string_view label) const {
  for (const NamedLabel& l : labels)
    if (l.label == label) return &l.name;
  return nullptr;
}

std::string SourceMap::where(std::size_t position) const {
  const Place* p = place(position);
  // read refuses a file index out of range, but a map filled in directly has had no such check.
  if (p == nullptr || p->file >= files.size()) return {};
  return shown(files[p->file]) + ":" + std::to_string(p->line) + ":" + std::to_string(p->column);
}

void Digest::add(std::string_view bytes) {
  for (char c : bytes) {
    // The cast matters where char is signed: a byte from 80 up would otherwise be sign-extended
    // and change the upper bits of the hash too.
    hash_ ^= static_cast<unsigned char>(c);
    hash_ *= 1099511628211ull;
  }
  size_ += bytes.size();
}

ProgramId idOf(std::string_view programBytes) {
  Digest d;
  d.add(programBytes);
  return d.id();
}

std::optional<ProgramId> idOfFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  constexpr std::size_t kBlock = 64 * 1024;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  Digest d;
  for (;;) {
    // A read may return less than a block; the digest carries its state across pieces, so the
    // result does not depend on where they are cut.
    const ssize_t n = ::read(fd, block.get(), kBlock);
    if (n > 0) {
      d.add(std::string_view(block.get(), static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The reason is taken before close, which may change errno.
    if (n < 0) error = std::strerror(errno);
    ::close(fd);
    if (n < 0) return std::nullopt;
    return d.id();
  }
}

std::string shown(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80) {
      // A sequence is copied whole or not at all. On 0 just this one byte is escaped and the next
      // is tried afresh, so C2 85 comes out as \xc2\x85.
      if (const std::size_t n = printableSequence(bytes.substr(i))) {
        out.append(bytes.substr(i, n));
        i += n;
        continue;
      }
    }
    ++i;
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c >= 0x20 && c < 0x7F) out.push_back(static_cast<char>(c));
    else out += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
  }
  return out;
}

std::string mapPathFor(std::string_view programPath) { return std::string(programPath) + std::string(kMapSuffix); }

std::string write(const SourceMap& map) {
  // The lowest version that can hold the map is written: 2 only when there are names of cells or
  // constants.
  std::string out =
      std::string(kFormatName) + " " + std::to_string(map.values.empty() ? kVersion : kNamesVersion) + "\n";
  out += "program " + std::to_string(map.program.size) + " " + hex16(map.program.digest) + "\n";
  for (std::size_t i = 0; i < map.files.size(); ++i)
    out += "file " + std::to_string(i) + " " + escapePath(map.files[i]) + "\n";
  for (const auto& [p, place] : map.places) {
    if (place.line == 0) continue;
    out += "pos " + std::to_string(p) + " " + std::to_string(place.file) + " " + std::to_string(place.line) + " " +
           std::to_string(place.column) + "\n";
  }
  for (const NamedLabel& l : map.labels) {
    out += "label " + l.name + " ";
    for (char c : l.label) out.push_back(c == ' ' ? 'S' : 'T');
    out += "\n";
  }
  for (const NamedValue& v : map.values)
    out += "name " + v.name + (v.cell ? " cell " : " constant ") + std::to_string(v.value) + "\n";
  return out;
}

std::optional<SourceMap> read(std::string_view text, std::string& error) {
  SourceMap map;
  std::unordered_set<std::string> names;  // of the labels so far
  std::unordered_set<std::string> valueNames;
  int version = 0;
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  // Returns nullopt so that a caller can set `error` and leave in one statement; `lineNo` is
  // captured by reference and is the line being read.
  auto fail = [&](std::string_view why, std::string_view more = {}) {
    error = std::string(msg::kLine) + std::to_string(lineNo) + ": " + std::string(why) + std::string(more);
    return std::nullopt;
  };
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    // The last line may lack its line feed. When it has one, `pos` equals the size afterwards and
    // no empty line is read after it.
    if (nl == std::string_view::npos) nl = text.size();
    const std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    if (lineNo == 1) {
      const auto f = split(line, 2);
      if (f.size() != 2 || f[0] != kFormatName) return fail(msg::kNotAMap);
      if (!number(f[1], version)) return fail(msg::kNotAMap);
      if (version != kVersion && version != kNamesVersion) return fail(msg::kOtherVersion);
      continue;
    }
    if (lineNo == 2) {
      const auto f = split(line, 3);
      // The length is checked apart because `number` would also take a shorter digest.
      if (f.size() != 3 || f[0] != "program" || f[2].size() != 16 || !number(f[1], map.program.size) ||
          !number(f[2], map.program.digest, 16))
        return fail(msg::kNoProgramLine);
      continue;
    }
    // A line without a space is a keyword as a whole; an empty line matches none and is refused
    // below.
    const std::string_view keyword = line.substr(0, line.find(' '));
    if (keyword == "file") {
      const auto f = split(line, 3);
      std::size_t index = 0;
      std::string path;
      // The index must equal the count of files so far, which makes it the path's index in
      // `map.files`.
      if (f.size() != 3 || !number(f[1], index) || index != map.files.size() || !unescapePath(f[2], path))
        return fail(msg::kBadFile);
      map.files.push_back(std::move(path));
    } else if (keyword == "pos") {
      const auto f = split(line, 5);
      std::uint64_t position = 0;
      Place place;
      if (f.size() != 5 || !number(f[1], position) || !number(f[2], place.file) || !number(f[3], place.line) ||
          !number(f[4], place.column) || place.line == 0 || place.column == 0)
        return fail(msg::kBadPos);
      // Equal positions are refused too, so place has at most one answer for each.
      if (!map.places.empty() && position <= map.places.back().position) return fail(msg::kPosOrder);
      // Every instruction takes at least a byte of the program's, and no
      // program has 2^32 instructions.
      if (position >= map.program.size || position >= UINT32_MAX) return fail(msg::kPosBeyondProgram, std::to_string(map.program.size));
      if (place.file >= map.files.size()) return fail(msg::kUnknownFile);
      // The bound checked above makes this narrowing lossless.
      map.places.push_back({static_cast<std::uint32_t>(position), place});
    } else if (keyword == "label") {
      const auto f = split(line, 3);
      NamedLabel l;
      if (f.size() != 3 || !isName(f[1]) || f[2].empty() || f[2].find_first_not_of("ST") != std::string_view::npos)
        return fail(msg::kBadLabel);
      l.name = std::string(f[1]);
      // insert reports false when the name is there already.
      if (!names.insert(l.name).second) return fail(msg::kLabelNamedTwice, l.name);
      for (char c : f[2]) l.label.push_back(c == 'S' ? ' ' : '\t');
      map.labels.push_back(std::move(l));
    } else if (keyword == "name" && version == kNamesVersion) {
      const auto f = split(line, 4);
      NamedValue v;
      // The sign is taken off first so that the digits can be read as an unsigned magnitude; a
      // second minus then fails in `number`.
      const bool negative = f.size() == 4 && !f[3].empty() && f[3][0] == '-';
      std::uint64_t magnitude = 0;
      // The range is -2^62 to 2^62 - 1: a magnitude of exactly 2^62 passes only with a minus sign.
      // A cell takes no minus sign, not even "-0".
      if (f.size() != 4 || !isName(f[1]) || (f[2] != "cell" && f[2] != "constant") ||
          !number(negative ? f[3].substr(1) : f[3], magnitude) || magnitude > (std::uint64_t{1} << 62) ||
          (f[2] == "cell" && negative) || (!negative && magnitude == (std::uint64_t{1} << 62)))
        return fail(msg::kBadName);
      v.name = std::string(f[1]);
      v.cell = f[2] == "cell";
      // The magnitude is at most 2^62 here, so neither the cast nor the negation can overflow.
      v.value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
      if (!valueNames.insert(v.name).second) return fail(msg::kValueNamedTwice, v.name);
      map.values.push_back(std::move(v));
    } else {
      // A `name` line in a version 1 map ends here as well. The line is cut to 40 bytes and
      // escaped, so the message stays short and on one line.
      return fail(msg::kUnknownLine, shown(line.substr(0, 40)));
    }
  }
  if (lineNo < 2) {
    lineNo = lineNo == 0 ? 1 : 2;
    return fail(lineNo == 1 ? msg::kNotAMap : msg::kNoProgramLine);
  }
  return map;
}

std::optional<SourceMap> readFile(const std::string& path, std::string& error) {
  // Cleared first because a non-empty `error` is what marks a failed read below, and an empty one
  // tells the caller that there is no such file.
  error.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) error = std::string(msg::kCannotRead) + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char block[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n > 0) {
      text.append(block, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = std::string(msg::kCannotRead) + std::strerror(errno);
    break;
  }
  ::close(fd);
  // After a failed read the text may be only a part of the file, so it is not parsed.
  if (!error.empty()) return std::nullopt;
  return read(text, error);
}

}  // namespace quorin::srcmap
