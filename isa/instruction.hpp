#pragma once
// Decoded instructions and their textual forms.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/value.hpp"

namespace quorin {

enum class ArgKind : std::uint8_t { None, Number, Label };

enum class Opcode : std::uint8_t {
#define QUORIN_OPCODE(name, text, tokens, arg, values, calls) name,
#include "isa/instructions.def"
#undef QUORIN_OPCODE
  // Not an instruction of the language: stands after the last decoded
  // position and asks the decoder for more when the run reaches it.
  Fetch,
#define QUORIN_FUSED(name, first, second) name,
#include "isa/fused.def"
#undef QUORIN_FUSED
};

inline constexpr int kLanguageOpcodes = static_cast<int>(Opcode::Fetch);

// The instructions a fused opcode stands for; a language opcode stands for
// itself (and has no second).
struct FusedParts {
  Opcode first;
  Opcode second;
};

inline constexpr FusedParts kFusedParts[] = {
#define QUORIN_FUSED(name, first, second) {Opcode::first, Opcode::second},
#include "isa/fused.def"
#undef QUORIN_FUSED
};

constexpr int fusedIndex(Opcode op) { return static_cast<int>(op) - static_cast<int>(Opcode::Fetch) - 1; }

// The language opcode that a fused opcode begins with.
constexpr Opcode languageOp(Opcode op) {
  while (fusedIndex(op) >= 0) op = kFusedParts[fusedIndex(op)].first;
  return op;
}

// How many positions an opcode covers.
constexpr std::uint32_t span(Opcode op) {
  if (fusedIndex(op) < 0) return 1;
  const FusedParts& parts = kFusedParts[fusedIndex(op)];
  return span(parts.first) + span(parts.second);
}

// The longest first part of any fused opcode, in positions.
constexpr std::uint32_t longestFirstSpan() {
  std::uint32_t longest = 1;
  for (const FusedParts& parts : kFusedParts) longest = std::max(longest, span(parts.first));
  return longest;
}

// The fused opcode for the pair (first, second), or Fetch when there is none.
constexpr Opcode fusedOp(Opcode first, Opcode second) {
  int i = static_cast<int>(Opcode::Fetch) + 1;
  for (const FusedParts& parts : kFusedParts) {
    if (parts.first == first && parts.second == second) return static_cast<Opcode>(i);
    ++i;
  }
  return Opcode::Fetch;
}

struct OpcodeInfo {
  std::string_view text;    // textual form without the argument
  std::string_view tokens;  // source encoding, A space, B tab, C line feed
  ArgKind arg;
  std::uint8_t values;      // value-stack entries needed
  std::uint8_t calls;       // call-stack entries needed
};

inline constexpr OpcodeInfo kOpcodeInfo[] = {
#define QUORIN_OPCODE(name, text, tokens, arg, values, calls) \
  {text, tokens, ArgKind::arg, values, calls},
#include "isa/instructions.def"
#undef QUORIN_OPCODE
};

// What the table says of an opcode (of its first instruction, when fused).
constexpr const OpcodeInfo& info(Opcode op);

constexpr const OpcodeInfo& info(Opcode op) { return kOpcodeInfo[static_cast<int>(languageOp(op))]; }

// Label ids are indexes into the program's LabelTable.
using LabelId = std::uint32_t;
// The label of an instruction whose label literal was cut off by the end of
// the source: needing it raises the literal's failure.
inline constexpr LabelId kBrokenLabel = 0xFFFFFFFFu;
// The `arg` of a transfer whose target has not been resolved yet.
inline constexpr std::uint64_t kUnresolved = 0;

// One decoded instruction. `arg` is the Push value (a Value owned by the
// program) or, for Call, Jump and If, once the first transfer has resolved
// the target, the position right after the target `Label`: the run goes on
// there, since the `Label` itself would do nothing.
struct Instr {
  Opcode op = Opcode::Fetch;
  LabelId label = kBrokenLabel;
  std::uint64_t arg = 0;

  Value pushValue() const { return Value{static_cast<std::uintptr_t>(arg)}; }
};

static_assert(sizeof(Instr) == 16);

class LabelTable;

// The label of a label in its quoted form: "..." with a tab written as \t.
std::string quotedLabel(std::string_view label);
// The number of a Push in argument form: bare, or (-n) when negative.
std::string argumentForm(Value known);

// The textual form of an instruction. Computes the Push number or the label
// and raises their failures.
std::string show(const Instr& instr, const LabelTable& labels);

}  // namespace quorin
