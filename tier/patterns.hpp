#pragma once
// The table of the tier's instruction patterns (tier/patterns.def), checked
// as it is compiled.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "isa/instruction.hpp"

namespace quorin::tier {

enum class Pattern : std::uint8_t {
#define QUORIN_TIER_PATTERN(name, ...) name,
#include "tier/patterns.def"
#undef QUORIN_TIER_PATTERN
};

// The most instructions that a pattern may start with.
inline constexpr std::size_t kMaxPatternStarts = 2;

struct PatternRow {
  std::string_view name;
  std::string_view run;
  std::size_t startCount;
  Opcode starts[kMaxPatternStarts];

  static constexpr PatternRow make(std::string_view name, std::string_view run, std::initializer_list<Opcode> starts) {
    PatternRow row{name, run, 0, {}};
    for (const Opcode op : starts) {
      if (row.startCount < kMaxPatternStarts) row.starts[row.startCount] = op;
      ++row.startCount;
    }
    return row;
  }
  constexpr bool startsWith(Opcode op) const {
    for (std::size_t k = 0; k < startCount && k < kMaxPatternStarts; ++k) {
      if (starts[k] == op) return true;
    }
    return false;
  }
};

namespace pattern_table {
using enum Opcode;
inline constexpr PatternRow kRows[] = {
#define QUORIN_TIER_PATTERN(name, run, ...) PatternRow::make(#name, run, {__VA_ARGS__}),
#include "tier/patterns.def"
#undef QUORIN_TIER_PATTERN
};
inline constexpr std::string_view kFusedNames[] = {
#define QUORIN_FUSED(name, ...) #name,
#include "isa/fused.def"
#undef QUORIN_FUSED
};
}  // namespace pattern_table

inline constexpr auto& kPatternRows = pattern_table::kRows;

constexpr const PatternRow& patternRow(Pattern p) { return kPatternRows[static_cast<std::size_t>(p)]; }

// Where a pattern's run ends (the position after it; 0: no match), and
// the Integer that its Push adds to an address.
struct PatternMatch {
  std::uint32_t end = 0;
  std::int64_t added = 0;
};

// Every row starts with one or two language instructions, and no two rows
// nor a row and a fused form share a name.
constexpr bool patternTableIsSound() {
  for (const PatternRow& row : kPatternRows) {
    if (row.startCount == 0 || row.startCount > kMaxPatternStarts) return false;
    for (std::size_t k = 0; k < row.startCount; ++k) {
      if (!isLanguageOp(row.starts[k])) return false;
    }
    for (const PatternRow& other : kPatternRows) {
      if (&other != &row && other.name == row.name) return false;
    }
    for (const std::string_view fused : pattern_table::kFusedNames) {
      if (fused == row.name) return false;
    }
  }
  return true;
}
static_assert(patternTableIsSound(), "tier/patterns.def: a row is malformed, repeats a name, or takes a fused form's name");

}  // namespace quorin::tier
