#pragma once
// Decoded instructions and their textual forms.
#include <cstdint>
#include <string>
#include <string_view>

#include "vm/value.hpp"

namespace quorin {

enum class ArgKind : std::uint8_t { None, Number, Label };

enum class Opcode : std::uint8_t {
#define QUORIN_OPCODE(name, text, tokens, arg, values, calls) name,
#include "vm/instructions.def"
#undef QUORIN_OPCODE
  // Not an instruction of the language: stands after the last decoded
  // position and asks the decoder for more when the run reaches it.
  Fetch,
};

inline constexpr int kLanguageOpcodes = static_cast<int>(Opcode::Fetch);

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
#include "vm/instructions.def"
#undef QUORIN_OPCODE
};

constexpr const OpcodeInfo& info(Opcode op) { return kOpcodeInfo[static_cast<int>(op)]; }

// Label ids are indexes into the program's LabelTable.
using LabelId = std::uint32_t;
// The label of an instruction whose label literal was cut off by the end of
// the source: needing it raises the literal's failure.
inline constexpr LabelId kBrokenLabel = 0xFFFFFFFFu;
// A transfer whose target has not been resolved yet.
inline constexpr std::uint32_t kUnresolved = 0xFFFFFFFFu;

// One decoded instruction. `arg` is the Push value (a Value owned by the
// program) or, for Call, Jump and If, the resolved target position once the
// first transfer has found it.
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
