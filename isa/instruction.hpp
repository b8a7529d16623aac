#pragma once
// Decoded instructions and their textual forms.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "numbers/value.hpp"

namespace quorin {

enum class ArgKind : std::uint8_t { None, Number, Label };

enum class Opcode : std::uint8_t {
#define QUORIN_OPCODE(name, text, tokens, arg, values, calls, leaves, meaning) name,
#include "isa/instructions.def"
#undef QUORIN_OPCODE
  // Not an instruction of the language: stands after the last decoded
  // position and asks the decoder for more when the run reaches it.
  Fetch,
#define QUORIN_FUSED(name, ...) name,
#include "isa/fused.def"
#undef QUORIN_FUSED
};

inline constexpr int kLanguageOpcodes = static_cast<int>(Opcode::Fetch);

constexpr bool isLanguageOp(Opcode op) { return static_cast<int>(op) < kLanguageOpcodes; }

// The longest run of instructions that a fused form covers.
inline constexpr std::size_t kMaxFusedLength = 5;

// One row of the fused-form table: the form and the language instructions
// it covers, in order.
struct FusedRow {
  Opcode op;
  std::uint8_t length;
  Opcode parts[kMaxFusedLength];

  static constexpr FusedRow make(Opcode op, std::initializer_list<Opcode> parts) {
    FusedRow row{op, 0, {}};
    for (const Opcode part : parts) {
      if (row.length < kMaxFusedLength) row.parts[row.length] = part;
      ++row.length;
    }
    return row;
  }
};

namespace fused_table {
using enum Opcode;
inline constexpr FusedRow kRows[] = {
#define QUORIN_FUSED(name, ...) FusedRow::make(name, {__VA_ARGS__}),
#include "isa/fused.def"
#undef QUORIN_FUSED
};
}  // namespace fused_table

inline constexpr auto& kFusedRows = fused_table::kRows;

constexpr int fusedIndex(Opcode op) { return static_cast<int>(op) - kLanguageOpcodes - 1; }

// The row of a fused opcode.
constexpr const FusedRow& fusedRow(Opcode op) { return kFusedRows[fusedIndex(op)]; }

// The language opcode that an opcode begins with: itself, or the first
// instruction of a fused form.
constexpr Opcode languageOp(Opcode op) { return fusedIndex(op) >= 0 ? fusedRow(op).parts[0] : op; }

// How many positions an opcode covers.
constexpr std::uint32_t span(Opcode op) { return fusedIndex(op) >= 0 ? fusedRow(op).length : 1; }

// The table is checked as it is compiled: every row names its own form,
// covers two to kMaxFusedLength language instructions, and no two rows
// cover the same run.
constexpr bool fusedTableIsSound() {
  int i = 0;
  for (const FusedRow& row : kFusedRows) {
    if (fusedIndex(row.op) != i++) return false;
    if (row.length < 2 || row.length > kMaxFusedLength) return false;
    for (std::uint8_t k = 0; k < row.length; ++k) {
      if (!isLanguageOp(row.parts[k])) return false;
    }
    for (const FusedRow& other : kFusedRows) {
      if (&other == &row || other.length != row.length) continue;
      bool same = true;
      for (std::uint8_t k = 0; k < row.length; ++k) same = same && other.parts[k] == row.parts[k];
      if (same) return false;
    }
  }
  return true;
}
static_assert(fusedTableIsSound(), "isa/fused.def: a row is malformed or repeats another");

// The table's rows by the language instruction they end with, each
// instruction's in table order: rows ending with opcode k are
// kRowsByLast.rows[start[k]] up to rows[start[k + 1]]. The decoder tries
// only the rows that the instruction it has just decoded can end.
static_assert(std::size(fused_table::kRows) < 256, "rows are numbered in bytes");
struct FusedRowsByLast {
  std::uint8_t start[kLanguageOpcodes + 1];
  std::uint8_t rows[std::size(fused_table::kRows)];
};

constexpr FusedRowsByLast indexFusedRows() {
  FusedRowsByLast index{};
  std::uint8_t next = 0;
  for (int k = 0; k < kLanguageOpcodes; ++k) {
    index.start[k] = next;
    for (std::uint8_t r = 0; r < std::size(kFusedRows); ++r) {
      if (static_cast<int>(kFusedRows[r].parts[kFusedRows[r].length - 1]) == k) index.rows[next++] = r;
    }
  }
  index.start[kLanguageOpcodes] = next;
  return index;
}
inline constexpr FusedRowsByLast kFusedRowsByLast = indexFusedRows();
static_assert(kFusedRowsByLast.start[kLanguageOpcodes] == std::size(kFusedRows), "every row ends with a language instruction");

struct OpcodeInfo {
  std::string_view text;    // textual form without the argument
  std::string_view tokens;  // source encoding, A space, B tab, C line feed
  ArgKind arg;
  std::uint8_t values;      // value-stack entries needed
  std::uint8_t calls;       // call-stack entries needed
  std::uint8_t leaves;      // value-stack entries left in place of those needed
  std::string_view meaning; // what it does, in one line
};

inline constexpr OpcodeInfo kOpcodeInfo[] = {
#define QUORIN_OPCODE(name, text, tokens, arg, values, calls, leaves, meaning) \
  {text, tokens, ArgKind::arg, values, calls, leaves, meaning},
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

// One decoded instruction.
struct Instr {
  Opcode op = Opcode::Fetch;
  LabelId label = kBrokenLabel;
  // By opcode:
  //  - Push: its value (a Value owned by the program);
  //  - Call, Jump and the Ifs: kUnresolved, then, once the first transfer
  //    has resolved the target, the position right after the target
  //    `Label` (the run goes on there: the `Label` itself would do
  //    nothing);
  //  - Label, where the compiling tier is built (the fast run loop only):
  //    first the number of transfers to it so far; at kHotTransfers each
  //    transfer asks the tier for the code after it; once that code is
  //    final, its entry tagged with the run loop's kCompiledMark (the top
  //    bit, which no user address has). A region refused for good counts
  //    afresh from 0 (vm/run_loop.hpp, vm/run.cpp). Without the tier, and
  //    in the stepping loop, 0;
  //  - every other instruction: 0.
  std::uint64_t arg = 0;

  Value pushValue() const { return Value{static_cast<std::uint64_t>(arg)}; }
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
